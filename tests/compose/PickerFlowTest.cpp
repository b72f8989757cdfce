/*
 * Drives the open picker with taps, key presses and bar buttons and checks what arrives at the
 * recording composer. A test stores the id of the tab it wants before openPicker, because the
 * picker takes its first tab from that id. On the nearby tab a tap flips a tick, and the Compose
 * row later hands the ticked users over as separate "pick" calls followed by one "dismiss". On a
 * roster tab, and in its search results, the first tap is the pick, recorded as a single "pick ...
 * dismiss" entry.
 */
#include "PickerFixture.h"

#include "Classes/compose/pickers/ChatServiceContactSearchController.h"
#include "Classes/compose/pickers/ZURUZServiceContactsDataSource.h"

#include "platform/foundation/ManualScheduler.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"

#include <QKeyEvent>
#include <QLineEdit>

class PickerFlowTest : public PickerFixture
{
protected:
    // The nearby tab on show with four users (one asleep).
    ChatServiceContactPicker *openNearby()
    {
        // Has to come before openPicker: with sharing off the nearby tab is not offered, and the
        // stored id 0 would fall back to the address book.
        Settings::sharedInstance().setShareMyLocation(true);
        // Five entries give four rows, because the offline one is left out. A row's text here is
        // name and distance without the presence, such as "Nina (0.5 km)", and the tests must tap
        // exactly that text.
        setRoster(nearby, {buddy(u"+15550001"_s, u"Nina"_s, u"available"_s, u"0.5 km"_s),
                           buddy(u"+15550002"_s, u"Omar"_s, u"available"_s, u"2 km"_s),
                           buddy(u"+15550003"_s, u"Pia"_s, u"available"_s, u"2 km"_s),
                           buddy(u"+15550004"_s, u"Quinn"_s, u"available"_s, u"10 km"_s),
                           buddy(u"+15550005"_s, u"Rest"_s, u"offline"_s, u"1 km"_s)});
        MultiServiceContactPicker::setLastServiceId(0);
        MultiServiceContactPicker *picker = openPicker(true);
        ChatServiceContactPicker *tab = picker->contactPickerForServiceId(0);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_EQ(picker->selectedViewController(), tab->navigationController());
        return tab;
    }
    // Searches the data source, not the cells on screen, so a row is found even when it is
    // scrolled out of view. The first match wins. With no match the test is marked as failed, but
    // the caller goes on with a default path, so failures that follow a "no row" message may be
    // mere results of it.
    IndexPath pathOf(ChatServiceContactPicker *tab, const QString &text)
    {
        const auto source = tab->contactsDataSource();
        for (int s = 0; s < source->numberOfSectionsInTableView(nullptr); ++s) {
            for (int r = 0; r < source->numberOfRowsInSection(nullptr, s); ++r) {
                // Rows that are not text items give null here and are skipped.
                const auto *item = dynamic_cast<const TableTextItem *>(
                    source->objectForRowAtIndexPath(nullptr, {s, r}).get());
                if (item && item->text() == text)
                    return {s, r};
            }
        }
        ADD_FAILURE() << "no row " << text.toStdString();
        return {};
    }
    // The path is looked up anew for each tap, since a roster change can move a user to another
    // row. Events are processed before returning so that work queued by the tap is done when the
    // test checks its result.
    void tap(ChatServiceContactPicker *tab, const QString &text)
    {
        touch::tapRow(tab->tableView(), pathOf(tab, text));
        QCoreApplication::processEvents();
    }
};

// Three taps must give on, off, on. If one tap were handled twice, the tick would be back off
// after the first tap and the first check would fail.
TEST_F(PickerFlowTest, EachTapOnANearbyRowFlipsItsTickOnce)
{
    ChatServiceContactPicker *tab = openNearby();
    tap(tab, u"Omar (2 km)"_s);
    EXPECT_EQ(tickedRows(tab->tableView()), QStringList{u"Omar (2 km)"_s});
    tap(tab, u"Omar (2 km)"_s);
    EXPECT_TRUE(tickedRows(tab->tableView()).isEmpty());
    tap(tab, u"Omar (2 km)"_s);
    EXPECT_EQ(tickedRows(tab->tableView()), QStringList{u"Omar (2 km)"_s});
    // Ticking picks nothing yet.
    EXPECT_TRUE(composer.calls.isEmpty());
}

// The ticks are made in the order Quinn, Nina, Pia but handed over as Nina, Pia, Quinn: the order
// comes from the list, nearest first, and not from the taps.
TEST_F(PickerFlowTest, TickThreeAndComposeHandsThemOverInOrder)
{
    ChatServiceContactPicker *tab = openNearby();
    tap(tab, u"Quinn (10 km)"_s);
    tap(tab, u"Nina (0.5 km)"_s);
    tap(tab, u"Pia (2 km)"_s);
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"PickerTab-Vicina-ticked"_s);

    // The list changes while the picker is open: ticks stay with their users.
    setRoster(nearby, {buddy(u"+15550001"_s, u"Nina"_s, u"available"_s, u"0.5 km"_s),
                       buddy(u"+15550003"_s, u"Pia"_s, u"available"_s, u"2 km"_s),
                       buddy(u"+15550004"_s, u"Quinn"_s, u"available"_s, u"10 km"_s),
                       buddy(u"+15550006"_s, u"Sam"_s, u"available"_s, u"3 km"_s)});
    // Lets the open list take in the new roster. Quinn's old place, section 2 row 0, now belongs
    // to Sam at 3 km, and Pia has moved up from row 1 to row 0 because Omar is gone. Ticks kept by
    // row position would therefore show on the wrong users.
    QCoreApplication::processEvents();
    EXPECT_EQ(tickedRows(tab->tableView()),
              (QStringList{u"Nina (0.5 km)"_s, u"Pia (2 km)"_s, u"Quinn (10 km)"_s}));

    // Compose is a row of the list itself, so it is found and tapped like a user.
    tap(tab, u"Compose"_s);
    EXPECT_EQ(composer.calls, (QStringList{u"pick Nina (0.5 km)"_s, u"pick Pia (2 km)"_s,
                                           u"pick Quinn (10 km)"_s, u"dismiss"_s}));
    QStringList recipients;
    for (const TableItemPtr &item : composer.picked)
        recipients << recipientText(item);
    // The part after the last @ is the service id, 0 for the nearby service.
    EXPECT_EQ(recipients, (QStringList{u"+15550001@0"_s, u"+15550003@0"_s, u"+15550004@0"_s}));
    // One event for the whole hand-over, not one for each user.
    EXPECT_EQ(analytics->events, QStringList{u"Vicina Clicked=Compose"_s});
}

TEST_F(PickerFlowTest, ComposeWithNothingTickedOnlyCloses)
{
    ChatServiceContactPicker *tab = openNearby();
    // Another screen watching the list is not asked to compose.
    ModelDelegate bystander;
    tab->contactsDataSource()->addDelegate(&bystander);
    tap(tab, u"Compose"_s);
    EXPECT_EQ(composer.calls, QStringList{u"dismiss"_s});
}

TEST_F(PickerFlowTest, CancelIsRecordedOnlyOnTheNearbyTab)
{
    ChatServiceContactPicker *tab = openNearby();
    tab->navigationItem()->rightBarButtonItem()->trigger();
    EXPECT_EQ(composer.calls, QStringList{u"cancel"_s});
    EXPECT_EQ(analytics->events, QStringList{u"Vicina Clicked=Cancel"_s});

    // Both recorders keep what the first half wrote, so they are emptied before the second picker
    // opens. Otherwise the old "Cancel" event would still be there and the last check would fail.
    composer.calls.clear();
    analytics->events.clear();
    MultiServiceContactPicker::setLastServiceId(3);
    resetScreens();
    MultiServiceContactPicker *picker = openPicker(true);
    picker->contactPickerForServiceId(3)->navigationItem()->rightBarButtonItem()->trigger();
    EXPECT_EQ(composer.calls, QStringList{u"cancel"_s});
    EXPECT_TRUE(analytics->events.isEmpty());
}

// With or without the "multi" select mode a roster tap picks at once and leaves no tick behind.
// Both modes run in one test, so screens and recorded calls are cleared at the start of each turn.
TEST_F(PickerFlowTest, RosterTapPicksOnTheRostersService)
{
    struct Case
    {
        const char *name;
        QString selectMode;
    };
    for (const Case &c : {Case{"single", QString()}, Case{"several", u"multi"_s}}) {
        SCOPED_TRACE(c.name);
        resetScreens();
        composer.calls.clear();
        composer.picked.clear();
        chat3->setServiceObject(
            {{u"id"_s, u"3"_s}, {u"name"_s, u"Chat"_s}, {u"select_mode"_s, c.selectMode}});
        setRoster(chat3, {buddy(u"alice@chat"_s, u"Alice"_s, u"available"_s),
                          buddy(u"bob@chat"_s, u"Bob"_s, u"away"_s)});
        MultiServiceContactPicker::setLastServiceId(3);
        MultiServiceContactPicker *picker = openPicker(false);
        ChatServiceContactPicker *tab = picker->contactPickerForServiceId(3);
        ASSERT_NE(tab, nullptr);
        tap(tab, u"Bob (away)"_s);
        EXPECT_EQ(composer.calls, QStringList{u"pick Bob (away) dismiss"_s});
        // Stops the test here when nothing was picked, because first() must not be called on an
        // empty list.
        ASSERT_EQ(composer.picked.size(), 1);
        EXPECT_EQ(recipientText(composer.picked.first()), u"bob@chat@3"_s);
        EXPECT_TRUE(tickedRows(tab->tableView()).isEmpty());
    }
}

TEST_F(PickerFlowTest, SearchResultPicksGoStraightToTheComposer)
{
    setRoster(chat3, {buddy(u"alice@chat"_s, u"Alice"_s, u"available"_s),
                      buddy(u"bob@chat"_s, u"Bob"_s, u"away"_s)});
    MultiServiceContactPicker::setLastServiceId(3);
    MultiServiceContactPicker *picker = openPicker(false);
    ChatServiceContactPicker *tab = picker->contactPickerForServiceId(3);
    SearchDisplayController *search = tab->searchDisplayController();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(tab->tableView()->tableHeaderView(), search->searchBar());
    // Typing starts a search delay. The manual scheduler is installed before the first key so that
    // the test can move time forward itself instead of waiting.
    auto scheduler = std::make_shared<ManualScheduler>();
    Scheduler::setShared(scheduler);
    QLineEdit *field = search->searchBar()->textField();
    field->setFocus(Qt::MouseFocusReason);
    // Focus arrives through window events and not at once, so the test waits for it before sending
    // keys.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    for (const QChar c : u"AWAY"_s) {
        // Qt's key codes for letters equal the capital letters, while the text is what gets typed:
        // "A" sends code 0x41 with the text "a". The field ends up with "away".
        QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c.toLower()));
        QApplication::sendEvent(field, &press);
    }
    scheduler->advance(SearchDisplayController::defaultSearchResultsDelay);
    auto *results = qobject_cast<ChatServiceContactSearchController *>(tab->searchViewController());
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(search->isShowingSearchResults());
    // "away" is found in Bob's presence, not in his name. "Alice (available)" does not contain it.
    EXPECT_EQ(rowTexts(*results->dataSource()), QStringList{u"Bob (away)"_s});
    // Row 0 of the results table is Bob, while row 0 of the tab's own table would be Alice.
    touch::tapRow(search->searchResultsTableView(), {0, 0});
    EXPECT_EQ(composer.calls, QStringList{u"pick Bob (away) dismiss"_s});
    EXPECT_EQ(recipientText(composer.picked.value(0)), u"bob@chat@3"_s);
}
