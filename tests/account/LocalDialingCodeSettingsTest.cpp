/*
 * Tests the switch that adds the local dialing code, once with a known code for the country and in
 * three situations without one. SetUp maps the screen's address to its class. A test first fills
 * Settings with the country, the table of codes and the stored choice and then opens the screen,
 * whose header and switch must agree with them. Clicking the enabled switch writes back to the
 * same Settings, where the result is read.
 */
#include "SettingsScreensFixture.h"

#include "Classes/account/settings/LocalDialingCodeSettingsController.h"

class LocalDialingCodeSettingsTest : public SettingsScreensFixture
{
protected:
    void SetUp() override
    {
        SettingsScreensFixture::SetUp();
        // Mapped by the settings menu by class name while it lives; here by the test.
        registerScreenClass<LocalDialingCodeSettingsController>(
            {}, [](const QString &, const QVariantMap &) {
                return new LocalDialingCodeSettingsController();
            });
        Navigator::sharedInstance().urlMap().fromSharedViewController(
            this, u"tt://settings/local_dialing_code"_s, u"LocalDialingCodeSettingsController"_s);
    }

    LocalDialingCodeSettingsController *openScreen()
    {
        return open<LocalDialingCodeSettingsController>(u"tt://settings/local_dialing_code"_s);
    }
};

TEST_F(LocalDialingCodeSettingsTest, WithTheCountrysCodeTheSwitchStoresAndForgetsIt)
{
    Settings &settings = Settings::sharedInstance();
    settings.setCountry(u"US"_s);
    // The table goes from country code to digits without a plus sign. The country "US" picks "1",
    // which the header shows as "+(1)", and the "GB" entry would expose a wrong lookup.
    settings.setDialingCodes({{u"US"_s, u"1"_s}, {u"GB"_s, u"44"_s}});
    settings.setAppendLocalDialingCode(false);
    LocalDialingCodeSettingsController *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), u"Local Number Support"_s);
    TableView *table = screen->tableView();
    EXPECT_EQ(table->dataSource()->titleForHeaderInSection(table, 0), u"Dialing Code +(1)"_s);
    EXPECT_EQ(rowTexts(table, 0), QStringList{u"Append Dialing Code"_s});
    Switch *control = screen->appendItem()->switchControl();
    EXPECT_TRUE(control->isEnabled());
    EXPECT_FALSE(control->isOn());
    ASSERT_NE(screen->explanationLabel(), nullptr);
    EXPECT_TRUE(screen->explanationLabel()->isVisible());
    // A height above 20 shows that the label was sized to hold its text and not merely created.
    EXPECT_GT(screen->explanationLabel()->height(), 20);
    EXPECT_TRUE(analytics->events().contains(u"Local Number Support"_s));

    UserInput::click(control);
    EXPECT_TRUE(settings.appendLocalDialingCode());
    EXPECT_EQ(settings.localDialingCode(), u"1"_s);
    snapshot(u"local-number-support"_s);
    UserInput::click(control);
    EXPECT_FALSE(settings.appendLocalDialingCode());
    // Switching off must leave a null string. An empty but non-null QString would fail here.
    EXPECT_TRUE(settings.localDialingCode().isNull());
    // No request follows a change.
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(LocalDialingCodeSettingsTest, WithoutACodeTheSwitchIsOffAndCannotBeTurnedOn)
{
    // A filled table without the country means that there is no code, so the stored one is
    // dropped. An empty table means that the codes may still come, so the stored choice has to
    // survive.
    const struct
    {
        const char *name;
        QString country;
        QVariantMap codes;
        // Whether opening forgets a stored local code.
        bool forgets;
    } cases[] = {
        {"no country", QString(), {{u"US"_s, u"1"_s}}, true},
        {"country without a code", u"ZZ"_s, {{u"US"_s, u"1"_s}}, true},
        {"codes not yet received", u"US"_s, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the screens away together with their setup, which is why the registration, the
        // mapping and the window are made again in each round.
        resetScreens();
        registerScreenClass<LocalDialingCodeSettingsController>(
            {}, [](const QString &, const QVariantMap &) {
                return new LocalDialingCodeSettingsController();
            });
        Navigator::sharedInstance().urlMap().fromSharedViewController(
            this, u"tt://settings/local_dialing_code"_s, u"LocalDialingCodeSettingsController"_s);
        shownWindow();
        Settings &settings = Settings::sharedInstance();
        settings.setCountry(c.country);
        settings.setDialingCodes(c.codes);
        // Every case starts with the choice on and "44" stored, so a cleared value can be told
        // from one that was not set.
        settings.setAppendLocalDialingCode(true);
        settings.setLocalDialingCode(u"44"_s);
        LocalDialingCodeSettingsController *screen = openScreen();
        ASSERT_NE(screen, nullptr);
        TableView *table = screen->tableView();
        EXPECT_EQ(table->dataSource()->titleForHeaderInSection(table, 0), u"Dialing Code"_s);
        Switch *control = screen->appendItem()->switchControl();
        // The switch shows off even in the last case, where the stored choice stays on.
        EXPECT_FALSE(control->isOn());
        EXPECT_FALSE(control->isEnabled());
        UserInput::click(control);
        EXPECT_FALSE(control->isOn());
        // Read after the click, so this covers both the opening of the screen and the click on the
        // disabled switch.
        EXPECT_EQ(settings.appendLocalDialingCode(), !c.forgets);
        EXPECT_EQ(settings.localDialingCode().isNull(), c.forgets);
        if (c.forgets)
            snapshot(u"local-number-support-no-code"_s);
    }
}
