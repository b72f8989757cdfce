/*
 * Checks which tabs the picker offers, which one it starts on and what it stores. Services, the
 * sharing setting and the stored id are set up before openPicker, which reads them to build the
 * tabs. Selecting a tab stores its id, and the next opening reads it back, so the stored id links
 * one picker to the next. Two further tests look at a tab whose service is not ready and at a very
 * long roster.
 */
#include "PickerFixture.h"

#include "tests/support/Screenshots.h"

class PickerTabsTest : public PickerFixture
{
};

TEST_F(PickerTabsTest, TabsFollowServicesAndLocationSharing)
{
    // One opening of the picker. A stored value of -1 means that no id is stored at all; tags
    // lists the expected tabs from left to right, where 9999 is the address book.
    struct Case
    {
        const char *name;
        bool sharing;
        bool displayVicina;
        bool disableTalk;
        int stored;
        QList<int> tags;
        int selected;
    };
    // The nearby tab, tag 0, needs both the sharing setting and the caller's request, as the first
    // three cases show. In the fourth the stored 5 belongs to a disabled service, so the picker
    // starts on 9999. In the last one a missing id acts like 0.
    const QList<Case> cases{
        {"sharing off hides nearby", false, true, false, 0, {9999, 3, 5}, 9999},
        {"sharing on shows nearby", true, true, false, 0, {9999, 0, 3, 5}, 0},
        {"not asked for nearby", true, false, false, 0, {9999, 3, 5}, 9999},
        {"disabled service has no tab", false, false, true, 5, {9999, 3}, 9999},
        {"last tab preselected", false, false, false, 5, {9999, 3, 5}, 5},
        {"never stored", true, true, false, -1, {9999, 0, 3, 5}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetScreens();
        // Set in each turn, also to false, so that a service disabled by one case is back for the
        // next.
        talk5->setIsDisabled(c.disableTalk);
        Settings::sharedInstance().setShareMyLocation(c.sharing);
        if (c.stored >= 0)
            MultiServiceContactPicker::setLastServiceId(c.stored);
        else
            UserDefaults::standardUserDefaults().removeObjectForKey(
                MultiServiceContactPicker::kLastServiceIdKey);
        // Zeroed right before the opening, so that just the requests made by this opening are
        // counted.
        nearby->fullRosterRequests = 0;
        MultiServiceContactPicker *picker = openPicker(c.displayVicina);
        EXPECT_EQ(picker->tabTags(), c.tags);
        EXPECT_EQ(picker->selectedViewController()->tabBarItem()->tag(), c.selected);
        // A stored tab that is not offered falls back to the address book, which is stored.
        EXPECT_EQ(MultiServiceContactPicker::lastServiceId(), c.selected);
        // Opening the nearby tab asks for a fresh nearby list.
        EXPECT_EQ(nearby->fullRosterRequests, c.selected == 0 ? 1 : 0);
    }
}

TEST_F(PickerTabsTest, TheTabLookedAtLastIsStoredAndShown)
{
    Settings::sharedInstance().setShareMyLocation(true);
    setRoster(chat3, {buddy(u"alice@chat"_s, u"Alice"_s, u"available"_s),
                      buddy(u"bob@chat"_s, u"bob"_s, u"away"_s)});
    setRoster(nearby, {buddy(u"+15550001"_s, u"Nina"_s, u"available"_s, u"0.5 km"_s),
                       buddy(u"+15550002"_s, u"Omar"_s, u"available"_s, u"2 km"_s)});
    MultiServiceContactPicker *picker = openPicker(true);
    // Tab buttons and tags share the same order, so button index i belongs to tags.at(i).
    const QList<int> tags = picker->tabTags();
    EXPECT_EQ(picker->title(), u"Multi!"_s);
    for (int index = 0; index < tags.size(); ++index) {
        auto *button = qobject_cast<QToolButton *>(picker->tabButton(index));
        ASSERT_NE(button, nullptr);
        button->click();
        // Lets the newly chosen tab settle before the stored id is read and the picture is taken.
        QCoreApplication::processEvents();
        EXPECT_EQ(MultiServiceContactPicker::lastServiceId(), tags.at(index));
        saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                       u"PickerTab-%1"_s.arg(button->text()));
    }
    auto *chatButton = qobject_cast<QToolButton *>(picker->tabButton(int(tags.indexOf(3))));
    EXPECT_EQ(chatButton->text(), u"Chat"_s);
    EXPECT_FALSE(chatButton->icon().isNull());
    auto *nearbyButton = qobject_cast<QToolButton *>(picker->tabButton(int(tags.indexOf(0))));
    EXPECT_EQ(nearbyButton->text(), u"Vicina"_s);
    EXPECT_FALSE(nearbyButton->icon().isNull());

    // The next opening starts on the tab looked at last.
    resetScreens();
    MultiServiceContactPicker *again = openPicker(true);
    // The loop clicked the last button last, so its tag, 5, is the one stored.
    EXPECT_EQ(again->selectedViewController()->tabBarItem()->tag(), tags.last());
}

// Unlike a disabled service, one that is not ready keeps its tab. Xena is available but not
// listed, and the empty view takes the place of the rows.
TEST_F(PickerTabsTest, ServiceThatIsNotReadyShowsAnEmptyTab)
{
    setRoster(talk5, {buddy(u"x@talk"_s, u"Xena"_s, u"available"_s)});
    talk5->setIsReady(false);
    MultiServiceContactPicker::setLastServiceId(5);
    MultiServiceContactPicker *picker = openPicker(false);
    ChatServiceContactPicker *tab = picker->contactPickerForServiceId(5);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->tableView()->numberOfSections(), 0);
    ASSERT_NE(tab->emptyView(), nullptr);
    EXPECT_EQ(tab->contactsDataSource()->titleForEmpty(), u"No Talk contacts available"_s);
    saveScreenshot(Application::sharedInstance().window().grab().toImage(), u"PickerTab-empty"_s);
}

TEST_F(PickerTabsTest, ThousandsOfBuddiesAreListedWithCellsOnlyForTheRowsOnScreen)
{
    QVariantList roster;
    for (int i = 0; i < 3000; ++i) {
        // Each seventh buddy has no name. The others begin with a letter that goes round the
        // alphabet, so 1 gives "bbuddy 1" and 27 gives "bbuddy 27", which spreads the rows over
        // many sections.
        const QString name =
            i % 7 == 0 ? QString() : u"%1buddy %2"_s.arg(QChar(u'a' + i % 26)).arg(i);
        roster << buddy(u"id%1"_s.arg(i), name, i % 5 == 0 ? u"offline"_s : u"available"_s);
    }
    setRoster(chat3, roster);
    MultiServiceContactPicker::setLastServiceId(3);
    MultiServiceContactPicker *picker = openPicker(false);
    ChatServiceContactPicker *tab = picker->contactPickerForServiceId(3);
    TableView *table = tab->tableView();
    int rows = 0;
    for (int s = 0; s < table->numberOfSections(); ++s)
        rows += table->numberOfRowsInSection(s);
    // Each fifth of the 3000 buddies is offline and left out, which is 600, so 2400 remain.
    EXPECT_EQ(rows, 2400);
    // Buddies without a name are listed under their id.
    EXPECT_TRUE(tab->contactsDataSource()->sections().contains(u"i"_s));
    // The limit just has to be far below 2400: it shows that the table makes cells for the visible
    // rows and not for the whole roster.
    EXPECT_LT(table->visibleCells().size(), 20);
}
