// The sign-up wizard through the editors: each save opens the next, and the last step ends
// wizard mode back on the table that started it.
#include "ProfileFixture.h"

// Both tests take the same walk and differ only in the countries set beforehand, which decide
// whether the location is the last step.
class WizardChainTest : public ProfileFixture
{
protected:
    // Fills every editor from name to location with keys and clicks; answers the number of
    // screens on the stack afterwards.
    qsizetype walkTheWizard()
    {
        Settings &settings = Settings::sharedInstance();
        settings.setWizardMode(true);
        // The birth date step is saved without entering anything, so its value has to be in the
        // settings beforehand.
        settings.setBirthdate(u"07/04/1985"_s);
        openTable();

        auto *name = showEditor<ChangeNameController>(u"tt://changeName"_s);
        EXPECT_NE(name, nullptr);
        // Keys go to the field that has the focus. The first Return moves on from the first name
        // to the last name, and the second saves and opens the next editor.
        typeKeys(u"Ann"_s);
        pressKey(Qt::Key_Return);
        typeKeys(u"Lee"_s);
        pressKey(Qt::Key_Return);
        settle();

        auto *email = topAs<ChangeEmailController>();
        EXPECT_NE(email, nullptr);
        // The fatal gtest macros cannot be used in a function that returns a value, so a missing
        // screen ends the walk here. The -1 matches neither expected count, 1 or 7.
        if (!email)
            return -1;
        // Typing waits for the focus, as earlier keys would not reach this field.
        EXPECT_TRUE(waitUntil([&] { return email->emailItem()->isFirstResponder(); }));
        typeKeys(u"ann@example.com"_s);
        pressKey(Qt::Key_Return);
        typeKeys(u"ann@example.com"_s);
        pressKey(Qt::Key_Return);
        settle();

        auto *birth = topAs<ChangeDateOfBirthController>();
        EXPECT_NE(birth, nullptr);
        if (!birth)
            return -1;
        click(birth->saveButton());
        settle();

        auto *gender = topAs<ChangeGenderController>();
        EXPECT_NE(gender, nullptr);
        if (!gender)
            return -1;
        // Saved with no choice made, which is stored as "U".
        click(gender->saveButton());
        settle();

        auto *location = topAs<ChangeZipcodeController>();
        EXPECT_NE(location, nullptr);
        if (!location)
            return -1;
        EXPECT_TRUE(waitUntil([&] { return location->zipcodeItem()->isFirstResponder(); }));
        // One letter is enough for the country: "u" ends up stored as "US".
        typeKeys(u"u"_s);
        pressKey(Qt::Key_Return);
        typeKeys(u"90210"_s);
        pressKey(Qt::Key_Return);
        settle();
        return Navigator::sharedInstance().visibleNavigationController()->viewControllers().size();
    }

    static void expectProfileStored()
    {
        Settings &settings = Settings::sharedInstance();
        EXPECT_EQ(settings.firstName(), u"Ann"_s);
        EXPECT_EQ(settings.lastName(), u"Lee"_s);
        EXPECT_EQ(settings.email(), u"ann@example.com"_s);
        EXPECT_EQ(settings.birthdate(), u"07/04/1985"_s);
        EXPECT_EQ(settings.gender(), u"U"_s);
        EXPECT_EQ(settings.country(), u"US"_s);
        EXPECT_EQ(settings.zipcode(), u"90210"_s);
    }
};

TEST_F(WizardChainTest, WithOneNumberCountryTheLocationEndsTheWizard)
{
    // The list is set before the walk. With one country there is nothing to choose, so the stack
    // shrinks back to the table alone.
    Settings::sharedInstance().setInitializedSettings({{u"NumberFromCountry"_s, u"US"_s}});
    const qsizetype screens = walkTheWizard();
    EXPECT_EQ(screens, 1);
    EXPECT_NE(topAs<ProfileTableStandIn>(), nullptr);
    EXPECT_FALSE(Settings::sharedInstance().wizardMode());
    expectProfileStored();
    // The whole list is compared, so each editor must report exactly once and in the order of the
    // walk.
    EXPECT_EQ(events->events(),
              (QStringList{u"Registration|Updated=Name"_s, u"Registration|Updated=Email"_s,
                           u"Registration|Updated=DOB"_s, u"Registration|Updated=Gender"_s,
                           u"Registration|Updated=Location"_s}));
    // No account yet: nothing was uploaded.
    EXPECT_EQ(queuedUploads(), 0);
}

TEST_F(WizardChainTest, WithTwoNumberCountriesTheNumberCountryStepFollows)
{
    Settings::sharedInstance().setInitializedSettings({{u"NumberFromCountry"_s, u"US, GB"_s}});
    const qsizetype screens = walkTheWizard();
    // Table, name, e-mail, birth date, gender, location and the number-country step.
    EXPECT_EQ(screens, 7);
    // The number-country step is still open, so the wizard has not ended, though the profile is
    // already stored.
    EXPECT_TRUE(Settings::sharedInstance().wizardMode());
    expectProfileStored();
}
