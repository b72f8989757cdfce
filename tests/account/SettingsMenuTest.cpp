/*
 * Checks the settings menu from the outside: which rows it lists, what a tap stores, queues,
 * records or opens, and which URLs it maps while it lives. A test usually puts values into
 * Settings, opens the menu and compares rowTexts with what a person should read. Values changed
 * while the menu is open appear after a rebuild, which a test calls itself or gets by returning to
 * the menu from another screen. Rows addressed by number, such as 5 for the signature and 9 for
 * the pictures, follow the order fixed by the first test, so a new row in the middle shifts them.
 * The cell layout is checked apart from this, with plain numbers and no window.
 */
#include "SettingsMenuFixture.h"

#include "Classes/account/settings/AppTableSubtitleItemCell.h"
#include "Classes/account/settings/SettingsDataSource.h"
#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/Themer.h"
#include "platform/ui/app/Pasteboard.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

// The settings menu, driven as a person uses it.
class SettingsMenuTest : public SettingsMenuFixture
{
protected:
    // The account number in its display form, which the number row shows and copies.
    static QString displayedNumber()
    {
        // If the formatter handed the digits back unchanged, the copy test could not tell the
        // display form from the stored one, so the two must differ.
        const QString shown = KolvoAdditions::stringAsPhoneNumber(u"16175550123"_s);
        EXPECT_NE(shown, u"16175550123"_s);
        return shown;
    }
};

TEST_F(SettingsMenuTest, ListsTheNumberTheSwitchesAndEveryScreenInOrder)
{
    // These values are set before the menu opens, because it builds its list from them. Hide Ads
    // and Show Pictures are left alone and expected to be off.
    Settings &settings = Settings::sharedInstance();
    settings.setPreviewMode(true);
    settings.setShowEmoticons(true);
    settings.setSignature(u"Sent from my desk"_s);
    auto *screen = open<SettingsController>(SettingsController::kURL);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), u"Settings"_s);
    EXPECT_EQ(rowTexts(screen),
              (QStringList{u"Kolvo Number: "_s + displayedNumber(), u"International Coverage"_s,
                           u"Local Number Support"_s, u"Show Preview (on)"_s, u"Vicina"_s,
                           u"Signature [Sent from my desk]"_s, u"Sounds"_s, u"Themes"_s,
                           u"Hide Ads (off)"_s, u"Show Pictures (off)"_s, u"Emoticons (on)"_s,
                           u"Change Password"_s, u"Profile Info"_s, u"Support"_s, u"Legal"_s,
                           u"About Kolvo"_s}));
    // The number row's caption is read whole, not cut at its left.
    TableViewCell *numberCell = screen->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(numberCell, nullptr);
    // In this cell the caption is the detail label and the number is the main one. The label must
    // be at least as wide as its text in its own font, and its right edge must lie before the
    // number begins.
    QLabel *caption = numberCell->detailTextLabel();
    EXPECT_EQ(caption->text(), u"Kolvo Number"_s);
    EXPECT_GE(caption->width(), QFontMetrics(caption->font()).horizontalAdvance(caption->text()));
    EXPECT_LT(caption->geometry().right(), numberCell->textLabel()->geometry().left());
    shoot(u"SettingsMenu"_s);
    // Row 15 is the last of the 16 rows, so the second picture shows the end of the list.
    screen->tableView()->scrollToRowAtIndexPath({0, 15}, TableView::ScrollPosition::Bottom, false);
    shoot(u"SettingsMenuBottom"_s);
}

TEST_F(SettingsMenuTest, TheSignatureRowShowsThePendingTextFirstAndNothingBlank)
{
    struct Case
    {
        std::optional<QString> pending;
        QString confirmed;
        QString row;
    };
    const Case cases[] = {
        {std::nullopt, u"Mine"_s, u"Signature [Mine]"_s},
        {u"New one"_s, u"Mine"_s, u"Signature [New one]"_s},
        // A stored pending signature, even a blank one, stands in for the confirmed one.
        {u"   "_s, u"Mine"_s, u"Signature"_s},
        {u""_s, u"Mine"_s, u"Signature"_s},
        {std::nullopt, QString(), u"Signature"_s},
        {std::nullopt, u" \t "_s, u"Signature"_s},
    };
    auto *screen = open<SettingsController>(SettingsController::kURL);
    ASSERT_NE(screen, nullptr);
    for (const Case &test : cases) {
        Settings &settings = Settings::sharedInstance();
        settings.setSignature(test.confirmed);
        // No pending signature is passed on as a null string. The case of three spaces is a stored
        // value, so it hides "Mine" and, being blank, leaves the row without brackets.
        settings.setPendingSignature(test.pending ? *test.pending : QString());
        screen->rebuild();
        // value(5) gives an empty string when the list is too short, so a missing row fails the
        // comparison and does not stop the run.
        EXPECT_EQ(rowTexts(screen).value(5), test.row)
            << (test.pending ? test.pending->toStdString() : "(none)") << " / "
            << test.confirmed.toStdString();
    }
}

TEST_F(SettingsMenuTest, OnlyShowPreviewQueuesAnUploadAndHideAdsRenewsTheBanners)
{
    QzAdManager::resetSharedInstanceForTesting();
    // Called for its effect: the shared manager exists anew before the observer is added and the
    // switches are flipped.
    QzAdManager::sharedInstance();
    int renewals = 0;
    NotificationCenter::defaultCenter().addObserver(this, QzAdManager::kRenewNotification,
                                                    [&](const Notification &) { ++renewals; });
    Settings &settings = Settings::sharedInstance();
    auto *screen = open<SettingsController>(SettingsController::kURL);
    ASSERT_NE(screen, nullptr);

    // The starting state is read and not assumed, so the test holds whichever way the default
    // lies. Flipping back restores the value but adds a second upload; it does not take the first
    // one away.
    const bool preview = settings.previewMode();
    toggleSwitch(screen, u"Show Preview"_s);
    EXPECT_EQ(settings.previewMode(), !preview);
    EXPECT_EQ(settingsUploadsQueued(), 1);
    toggleSwitch(screen, u"Show Preview"_s);
    EXPECT_EQ(settings.previewMode(), preview);
    EXPECT_EQ(settingsUploadsQueued(), 2);
    // Clears the two preview uploads, so that the zero expected at the end speaks for the other
    // switches. Cancelled operations leave the queue a little later, hence the wait.
    NetworkOperation::queue().cancelAllOperations();
    ASSERT_TRUE(waitUntil([] { return settingsUploadsQueued() == 0; }));

    // Must start off, since the flips below expect on and then off, with one renewal after each.
    ASSERT_FALSE(settings.hideAdsToggle());
    toggleSwitch(screen, u"Hide Ads"_s);
    EXPECT_TRUE(settings.hideAdsToggle());
    EXPECT_TRUE(waitUntil([&] { return renewals == 1; }));
    const bool pictures = settings.showPicturesInHeaderView();
    toggleSwitch(screen, u"Show Pictures"_s);
    EXPECT_EQ(settings.showPicturesInHeaderView(), !pictures);
    const bool emoticons = settings.showEmoticons();
    toggleSwitch(screen, u"Emoticons"_s);
    EXPECT_EQ(settings.showEmoticons(), !emoticons);
    toggleSwitch(screen, u"Hide Ads"_s);
    EXPECT_FALSE(settings.hideAdsToggle());
    EXPECT_TRUE(waitUntil([&] { return renewals == 2; }));
    QCoreApplication::processEvents();
    // Checked after events have run, so that a late upload or a third renewal would still be
    // noticed.
    EXPECT_EQ(settingsUploadsQueued(), 0);
    EXPECT_EQ(renewals, 2);
    // Show Pictures is recorded as "Photos". The flips of Show Preview and Hide Ads leave no event
    // in this list.
    EXPECT_EQ(menuEvents(),
              (QStringList{u"Settings Clicked=Photos"_s, u"Settings Clicked=Emoticons"_s}));
    QzAdManager::resetSharedInstanceForTesting();
}

TEST_F(SettingsMenuTest, EachTapRecordsItsRowAndOpensItsScreen)
{
    Settings::sharedInstance().setSignature(u"Mine"_s);
    auto *screen = open<SettingsController>(SettingsController::kURL);
    ASSERT_NE(screen, nullptr);
    QPointer<SettingsController> guard(screen);
    // Pairs a row's text with the value its event carries. The two can differ: "International
    // Coverage" is recorded as "Intl Coverage", and "About Kolvo" as "About".
    const std::pair<QString, QString> rows[] = {
        {u"International Coverage"_s, u"Intl Coverage"_s},
        {u"Local Number Support"_s, u"Local Number"_s},
        {u"Vicina"_s, u"Vicina"_s},
        {u"Signature"_s, u"Signature"_s},
        {u"Sounds"_s, u"Sounds"_s},
        {u"Themes"_s, u"Themes"_s},
        {u"Change Password"_s, u"Change Password"_s},
        {u"Profile Info"_s, u"Profile Info"_s},
        {u"Support"_s, u"Support"_s},
        {u"Legal"_s, u"Legal"_s},
        {u"About Kolvo"_s, u"About"_s},
    };
    for (const auto &[row, value] : rows) {
        // Emptied for each row, so that the comparison below proves one event for this tap and no
        // leftover from the row before.
        usage->clear();
        tapRowWithText(menu(), row);
        EXPECT_EQ(menuEvents(), QStringList{u"Settings Clicked="_s + value}) << row.toStdString();
        // A screen that opened is left again; the sounds, themes, number, Vicina, profile and
        // support screens are not part of this test's map, so those rows open nothing.
        if (QPointer<ViewController> opened = navigator().topViewController(); opened != guard) {
            ASSERT_TRUE(waitUntil([&] { return opened && opened->isViewVisible(); }));
            // The opened screen must be gone and the menu visible again before the next round,
            // because menu() gives null while another screen is on top.
            ASSERT_TRUE(goBack(opened)) << row.toStdString();
            ASSERT_TRUE(waitUntil([&] { return guard && guard->isViewVisible(); }));
        }
    }
    // The switches' rows and the number row's caption record nothing beyond their own values.
    usage->clear();
    tapRowWithText(menu(), u"Show Preview"_s);
    EXPECT_TRUE(menuEvents().isEmpty());
}

TEST_F(SettingsMenuTest, TheNumberRowCopiesTheDisplayFormOrNothingWithoutANumber)
{
    // A known text is put on the clipboard first, so that both a copy and the absence of one can
    // be seen.
    Pasteboard::setString(u"before"_s);
    auto *screen = open<SettingsController>(SettingsController::kURL);
    ASSERT_NE(screen, nullptr);
    tapRowWithText(screen, u"Kolvo Number"_s);
    ASSERT_NE(frontAlert(), nullptr);
    EXPECT_EQ(frontAlert()->message(), u"Copied Kolvo number to Clipboard"_s);
    EXPECT_EQ(Pasteboard::string(), displayedNumber());
    // The recorded value is not the row's caption: the row reads "Kolvo Number", the event says
    // "Zarnik Number".
    EXPECT_EQ(menuEvents(), QStringList{u"Settings Clicked=Zarnik Number"_s});
    // The alert can exist before it is fully showing, so the test waits for that and then a little
    // longer before it takes the picture.
    ASSERT_TRUE(waitUntil([] { return frontAlert() && frontAlert()->isShowing(); }));
    UserInputWait(400);
    shoot(u"SettingsMenuNumberCopied"_s);
    pressAlertButton(u"OK"_s);
    // The first alert has to be gone here, or the check for no alert further down would find this
    // one.
    ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() == nullptr; }));

    // Without a number: "N/A", nothing copied, nothing said.
    Settings::sharedInstance().setTeravoxPhoneNumber(QString());
    Pasteboard::setString(u"before"_s);
    screen->rebuild();
    EXPECT_EQ(rowTexts(screen).value(0), u"Kolvo Number: N/A"_s);
    tapRowWithText(screen, u"Kolvo Number"_s);
    // Gives an alert that opens late the chance to appear before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    EXPECT_EQ(Pasteboard::string(), u"before"_s);
}

TEST_F(SettingsMenuTest, TheSubScreensAreMappedWhileAMenuLivesAndOtherOwnersKeepTheirs)
{
    URLMap &map = navigator().urlMap();
    // Another screen (the compose screen) holds Vicina's pattern for itself.
    int otherOwner = 0;
    // The address of a local variable serves as the owner's key; its value is not used.
    map.fromSharedViewController(&otherOwner, u"tt://settings/vicina"_s,
                                 u"VicinaSettingsController"_s);
    // Not mapped before a menu exists, which shows that the mapping checked below comes from the
    // menu and not from the fixture.
    EXPECT_FALSE(map.isMapped(u"tt://settings/sounds"_s));
    QPointer<SettingsController> first = open<SettingsController>(SettingsController::kURL);
    ASSERT_TRUE(first);
    for (const auto &screen : SettingsController::subScreenPatterns())
        EXPECT_TRUE(map.isMapped(screen.pattern)) << screen.pattern.toStdString();
    EXPECT_EQ(map.ownerCount(u"tt://settings/vicina"_s), 2);
    EXPECT_EQ(map.match(u"tt://signUpMain"_s)->mode, URLMap::Mode::Modal);
    EXPECT_EQ(map.match(u"tt://settings/about"_s)->className, u"AboutController"_s);

    // goBack waits until the menu has been deleted, which is when its mappings are expected to be
    // gone.
    ASSERT_TRUE(goBack(first.data()));
    EXPECT_FALSE(map.isMapped(u"tt://settings/sounds"_s));
    EXPECT_FALSE(map.isMapped(u"tt://signUpMain"_s));
    EXPECT_TRUE(map.isMapped(u"tt://settings/vicina"_s));

    auto *second = open<SettingsController>(SettingsController::kURL);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(map.isMapped(u"tt://settings/sounds"_s));
    // The map is shared and outlives this test, so the entry is removed before the variable whose
    // address is its key goes out of scope.
    map.removeAllURLs(&otherOwner);
}

TEST_F(SettingsMenuTest, EveryAppearanceRebuildsTheList)
{
    auto *screen = open<SettingsController>(SettingsController::kURL);
    ASSERT_NE(screen, nullptr);
    QPointer<SettingsController> guard(screen);
    auto *about = open<AboutController>(u"tt://settings/about"_s);
    ASSERT_NE(about, nullptr);
    // Both values change while the menu is covered and no rebuild is called here, so the new texts
    // can come from its reappearance alone.
    Settings::sharedInstance().setShowPicturesInHeaderView(true);
    Settings::sharedInstance().setPendingSignature(u"Changed meanwhile"_s);
    ASSERT_TRUE(goBack(about));
    ASSERT_TRUE(waitUntil([&] { return guard && guard->isViewVisible(); }));
    EXPECT_EQ(rowTexts(screen).value(5), u"Signature [Changed meanwhile]"_s);
    EXPECT_EQ(rowTexts(screen).value(9), u"Show Pictures (on)"_s);
}

TEST_F(SettingsMenuTest, AThemeChangeTintsTheBar)
{
    auto *screen = open<SettingsController>(SettingsController::kURL);
    ASSERT_NE(screen, nullptr);
    NavigationBar *bar = screen->navigationController()->navigationBar();
    // A marker colour: if the notification had no effect, the bar would keep it and the last check
    // would fail.
    bar->setTintColor(QColor(1, 2, 3));
    NotificationCenter::defaultCenter().post(Themer::kThemeChangedNotification);
    QCoreApplication::processEvents();
    const auto sheet = std::dynamic_pointer_cast<GlobalStyleSheet>(StyleSheet::globalStyleSheet());
    // Where the global sheet is of another class, the expected tint comes from a default
    // GlobalStyleSheet.
    const QColor expected =
        sheet ? sheet->navigationBarTintColor() : GlobalStyleSheet().navigationBarTintColor();
    EXPECT_EQ(bar->tintColor(), expected);
    EXPECT_NE(bar->tintColor(), QColor(1, 2, 3));
}

TEST(AppTableSubtitleItemCellLayout, CentresTwoLinesOrGivesTheTitleTheRow)
{
    using Cell = AppTableSubtitleItemCell;
    // Two lines, no picture: inset 10, label width W - 12, the block centred (rounded down).
    Cell::Layout layout = Cell::layoutFor(45, 300, 20, 15, false, true);
    // The two lines are 20 + 15 = 35 high, so (45 - 35) / 2 = 5 is left above them. The subtitle
    // starts at 5 + 20 = 25, and the width is 300 - 12 = 288.
    EXPECT_EQ(layout.title, QRect(10, 5, 288, 20));
    EXPECT_EQ(layout.subtitle, QRect(10, 25, 288, 15));
    EXPECT_TRUE(layout.image.isNull());
    // With a picture: the h x h square at the left, texts 6 to its right and h narrower.
    layout = Cell::layoutFor(44, 300, 20, 15, true, true);
    EXPECT_EQ(layout.image, QRect(0, 0, 44, 44));
    // Here (44 - 35) / 2 is 4.5, rounded down to 4. The texts start at 44 + 6 = 50 and are 300 -
    // 44 - 12 = 244 wide.
    EXPECT_EQ(layout.title, QRect(50, 4, 244, 20));
    EXPECT_EQ(layout.subtitle, QRect(50, 24, 244, 15));
    // Without a subtitle the title takes the whole height from the margin.
    layout = Cell::layoutFor(44, 300, 20, 15, false, false);
    // The inset is 6 here and not the 10 of the two-line form, though the width stays 288.
    EXPECT_EQ(layout.title, QRect(6, 0, 288, 44));
    EXPECT_TRUE(layout.subtitle.isNull());
    layout = Cell::layoutFor(44, 300, 20, 15, true, false);
    EXPECT_EQ(layout.title, QRect(50, 0, 244, 44));
}

TEST_F(SettingsMenuTest, TheDataSourceDrawsTheSubtitleItemWithItsOwnCell)
{
    auto subtitle = AppTableSubtitleItem::itemWithText(u"Signature"_s, u"Mine"_s);
    auto plain = TableSubtitleItem::itemWithText(u"Other"_s, u"row"_s);
    // One section with two items and an empty title. The plain item is the counter-check: it must
    // not get the special cell, which belongs to AppTableSubtitleItem.
    auto source = SettingsDataSource::dataSourceWithItems({{subtitle, plain}}, {QString()});
    TableView table(TableView::Style::Grouped);
    EXPECT_EQ(source->cellClassForObject(&table, subtitle).identifier,
              TableCellClass::of<AppTableSubtitleItemCell>().identifier);
    EXPECT_NE(source->cellClassForObject(&table, plain).identifier,
              TableCellClass::of<AppTableSubtitleItemCell>().identifier);
}
