// The international-texting editor, which no address opens: shown the way a table would show it.
#include "ProfileFixture.h"

#include "Classes/account/profile/ChangeInternationalTextPrefController.h"
#include "Classes/compose/pickers/CustomPickerTableItem.h"
#include "tests/ui/TableTestSupport.h"

class InternationalTextPrefTest : public ProfileFixture
{
protected:
    // Maps an address that exists just for the test to the screen's class, so that the fixture's
    // openEditor can show it like the editors that have an address. Callers check the result for
    // null before using it.
    ChangeInternationalTextPrefController *open()
    {
        registerScreenClass<ChangeInternationalTextPrefController>(
            {}, [](const QString &, const QVariantMap &) {
                return new ChangeInternationalTextPrefController();
            });
        Navigator::sharedInstance().urlMap().fromSharedViewController(
            this, u"tt://internationalText"_s, u"ChangeInternationalTextPrefController"_s);
        return openEditor<ChangeInternationalTextPrefController>(u"tt://internationalText"_s);
    }
};

TEST_F(InternationalTextPrefTest, AChoiceIsStoredAtOnceAndTheButtonEndsTheWizard)
{
    Settings &settings = Settings::sharedInstance();
    // Wizard mode is on before the editor opens, so the bar and button titles below are those of
    // the wizard.
    settings.setWizardMode(true);
    auto *editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), u"International Texting"_s);
    EXPECT_EQ(editor->navigationItem()->leftBarButtonItem()->title(), u"Sign Up"_s);
    EXPECT_EQ(editor->saveButton()->titleForState(ControlState::Normal), u"Next"_s);
    EXPECT_EQ(editor->saveButton()->y(), 160);

    // Without a choice the button asks for one.
    click(editor->saveButton());
    AlertView *shown = alert();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), u"No Selection"_s);
    ASSERT_TRUE(shown->pressButtonWithTitle(u"OK"_s));
    settle();
    // The click without a choice must not count as finishing this step.
    EXPECT_TRUE(settings.wizardMode());

    // The arguments are row and section: row 1 is "N" and row 0 is "Y". Choosing both in turn,
    // without the button in between, shows that a tap stores its value and that the second
    // replaces the first.
    touch::tapRow(editor->tableView(), IndexPath::indexPathForRow(1, 0));
    settle();
    EXPECT_EQ(settings.internationalTextPref(), u"N"_s);
    touch::tapRow(editor->tableView(), IndexPath::indexPathForRow(0, 0));
    settle();
    EXPECT_EQ(settings.internationalTextPref(), u"Y"_s);
    EXPECT_TRUE(editor->yesItem()->isTicked());
    EXPECT_FALSE(editor->noItem()->isTicked());
    saveWindow(u"profile-international-texting"_s);

    click(editor->saveButton());
    settle();
    EXPECT_FALSE(settings.wizardMode());
    EXPECT_NE(topAs<ProfileTableStandIn>(), nullptr);
    // Leaving the screen queues an upload.
    EXPECT_EQ(queuedUploads(), 1);
}

TEST_F(InternationalTextPrefTest, OnTheTabletTheButtonsAreCentred)
{
    // The device facts are set before the editor opens, so that its layout is made for the tablet.
    Device::current().setFacts(Device::padFacts());
    Settings::sharedInstance().setGender(u"M"_s);
    auto *gender = openEditor<ChangeGenderController>(u"tt://changeGender"_s);
    ASSERT_NE(gender, nullptr);
    StyledButton *button = gender->saveButton();
    EXPECT_EQ(button->y(), 200);
    // One pixel of tolerance covers integer rounding in QRect. For example, a button 300 wide at x
    // 234 has its centre at 383, while half of a table 768 wide is 384.
    EXPECT_NEAR(button->geometry().center().x(), gender->tableView()->width() / 2, 1);
    saveWindow(u"profile-gender-tablet"_s);
}
