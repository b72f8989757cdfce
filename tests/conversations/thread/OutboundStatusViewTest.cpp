/*
 * Checks the badge that marks an outgoing message's status: its icon and title, the sheet a tap
 * opens, and the retry that sheet offers for a failed message. Icon and title tests need only a
 * badge, while the retry tests store a message, tap the badge, press a sheet button and then
 * follow the effect through the store, the posted notifications and the fake service. The retry
 * hook and the network status are static, so a test sets them before the step that reads them.
 * Queued work is drained before a test claims that nothing happened.
 */
#include "Classes/conversations/thread/OutboundStatusView.h"
#include "Classes/engine/Sender.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/PlatformUi.h"
#include "tests/engine/EngineServiceFixture.h"
#include "tests/support/ScreenReset.h"

#include <QMouseEvent>

namespace {

const QString kSendPath = u"/RestWeb/send_message.aspx"_s;

} // namespace

// The badge over the real store and the fake service as the server, its sheet in the window.
class OutboundStatusViewTest : public EngineServiceFixture
{
protected:
    // Animations are off so that a sheet can be looked up straight after the tap and is gone
    // straight after a button. The status notification has to be recorded from here on for
    // postedNamed() to find it.
    void SetUp() override
    {
        EngineServiceFixture::SetUp();
        Animation::setDurationsDisabled(true);
        resetScreens();
        // The hook is static and would carry over from one test to the next. While it is empty, a
        // retry goes the real way, through the store and the sender.
        OutboundStatusView::setRetry({});
        record({Sender::kMessageStatusChangedNotification});
        Application::sharedInstance().window().makeKeyAndVisible();
    }

    void TearDown() override
    {
        resetScreens();
        OutboundStatusView::setRetry({});
        EngineServiceFixture::TearDown();
    }

    // A stored outgoing message with the given status; answers its local id.
    int storeMessage(int status)
    {
        // The message goes in through the sender, so it has a real recipient and id. Its status is
        // then written straight into the table, which gives a state such as -1 without having to
        // make a send fail.
        auto message = std::make_shared<KolvoMessage>();
        message->setText(u"hello"_s);
        message->addRecipient(Recipient::findOrCreateRecipientWithPhoneNumber(
            u"+15552223333"_s, texting, false, nullptr));
        const int id = Sender::sender()->addMessage(message, nullptr, false);
        exec(u"UPDATE messages SET status=? WHERE client_message_id=?"_s, {status, id});
        // Drops what storing the message may have posted, so that later checks see only what the
        // badge caused.
        posted.clear();
        return id;
    }

    // An id without a row gives an empty string, because value() falls back to a default entry
    // instead of failing.
    static QString statusOf(int clientMessageId)
    {
        return rows(u"SELECT status FROM messages WHERE client_message_id=?"_s, {clientMessageId})
            .value(0)
            .value(0);
    }

    static OutboundStatusView *badgeInWindow(int status, int clientMessageId)
    {
        // The window is the parent and owns the badge. A test may still delete it earlier, as a
        // QObject then takes itself off its parent.
        auto *badge = new OutboundStatusView(status, clientMessageId,
                                             &Application::sharedInstance().window());
        badge->move(200, 200);
        badge->show();
        return badge;
    }

    static void tap(QWidget *target)
    {
        // The middle of the 24 by 24 badge.
        const QPointF at(12, 12);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // A mouse event's button state is the one after the event, so the release reports no
            // button held. sendEvent() delivers directly, so the tap has been handled when this
            // method returns.
            QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        }
    }

    static QStringList buttonsOf(const ActionSheet *sheet)
    {
        QStringList titles;
        for (int i = 0; i < sheet->numberOfButtons(); ++i)
            titles << sheet->buttonTitleAtIndex(i);
        return titles;
    }
};

TEST_F(OutboundStatusViewTest, IconAndTitleByStatusAndNetwork)
{
    struct Case
    {
        int status;
        bool reachable;
        QString icon;
        QString title;
    };
    // Only status 3 depends on the network: online it has no icon and the unsent title, offline
    // the no-internet icon and title. Statuses -1 and 1 look the same either way. Titles of the
    // form "unknown 7" are no keys but markers for the formatted text, with the number to put in.
    const QList<Case> cases = {
        {-1, true, u"error-24x24.png"_s, u"message_status_error"_s},
        {-1, false, u"error-24x24.png"_s, u"message_status_error"_s},
        {0, true, u"unknownStatus-24x24.png"_s, u"unknown 0"_s},
        {1, true, u"unknownStatus-24x24.png"_s, u"message_status_pending"_s},
        {1, false, u"unknownStatus-24x24.png"_s, u"message_status_pending"_s},
        {3, true, {}, u"message_status_unsent"_s},
        {3, false, u"noInternet-24x24.png"_s, u"message_status_no_internet"_s},
        {4, true, u"unknownStatus-24x24.png"_s, u"unknown 4"_s},
        {7, false, u"unknownStatus-24x24.png"_s, u"unknown 7"_s},
    };
    for (const Case &c : cases) {
        // Set before the badge is built, since its icon depends on the network at that moment. The
        // title check passes the network as an argument instead.
        Reachability::setNetworkStatus(c.reachable ? Reachability::ReachableViaWiFi
                                                   : Reachability::NotReachable);
        OutboundStatusView badge(c.status, 5);
        EXPECT_EQ(badge.iconName(), c.icon) << c.status << c.reachable;
        EXPECT_EQ(badge.size(), QSize(24, 24));
        // "unknown " is 8 characters long, so mid(8) of "unknown 7" leaves "7", which becomes the
        // format's argument.
        const QString expected =
            c.title.startsWith(u"unknown "_s)
                ? Localizer::localizedFormat(u"message_status_unknown"_s, {c.title.mid(8).toInt()})
                : Localizer::localizedString(c.title);
        EXPECT_EQ(OutboundStatusView::titleForStatus(c.status, c.reachable), expected)
            << c.status << c.reachable;
        // Without this, a lookup that merely answered its key would satisfy the title check
        // although no text exists.
        EXPECT_NE(expected, c.title) << "the text table has the key " << c.title.toStdString();
    }
    EXPECT_TRUE(OutboundStatusView::titleForStatus(4, true).contains(u'4'));
}

TEST_F(OutboundStatusViewTest, TapShowsTheExplanationWithTheNetworkAsItIsNow)
{
    // Made online (no icon), tapped offline: the sheet tells of the network.
    OutboundStatusView *badge = badgeInWindow(3, 9);
    EXPECT_TRUE(badge->iconName().isEmpty());
    Reachability::setNetworkStatus(Reachability::NotReachable);
    tap(badge);
    ActionSheet *sheet = ActionSheet::visibleActionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), Localizer::localizedString(u"message_status_no_internet"_s));
    EXPECT_EQ(buttonsOf(sheet), QStringList{u"OK"_s});
    sheet->pressButtonWithTitle(u"OK"_s);
    // The first sheet has to be gone, or the lookup after the next tap could find it instead of
    // the pending badge's sheet.
    EXPECT_TRUE(ActionSheet::visibleActionSheets().isEmpty());

    // A pending one: no retry offered, and OK changes nothing.
    OutboundStatusView *pending = badgeInWindow(1, 9);
    tap(pending);
    sheet = ActionSheet::visibleActionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), Localizer::localizedString(u"message_status_pending"_s));
    EXPECT_EQ(buttonsOf(sheet), QStringList{u"OK"_s});
    sheet->pressButtonWithTitle(u"OK"_s);
    // Runs whatever the button may have queued; without it the empty list would prove nothing.
    drain();
    EXPECT_TRUE(postedNamed(Sender::kMessageStatusChangedNotification).isEmpty());
}

// Follows one retry from end to end: the failed message (-1) is announced as unsent (3), then the
// queued send reaches the fake service. No hook is set, so the real retry runs.
TEST_F(OutboundStatusViewTest, TryAgainMakesAFailedMessageUnsentAndSendsIt)
{
    const int id = storeMessage(-1);
    ASSERT_EQ(statusOf(id), u"-1"_s);
    OutboundStatusView *badge = badgeInWindow(-1, id);
    EXPECT_EQ(badge->iconName(), u"error-24x24.png"_s);
    tap(badge);
    ActionSheet *sheet = ActionSheet::visibleActionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), Localizer::localizedString(u"message_status_error"_s));
    EXPECT_EQ(buttonsOf(sheet), (QStringList{u"TRY AGAIN"_s, u"OK"_s}));
    ASSERT_TRUE(sheet->pressButtonWithTitle(u"TRY AGAIN"_s));
    drain();

    const QList<Notification> changed = postedNamed(Sender::kMessageStatusChangedNotification);
    ASSERT_FALSE(changed.isEmpty());
    // Only the first notification is examined, as the send that follows may post further status
    // changes for the same message.
    EXPECT_EQ(changed.first().userInfo.value(u"client_message_id"_s).toInt(), id);
    EXPECT_EQ(changed.first().userInfo.value(u"new_status"_s).toInt(), 3);
    // The queued send takes the message to the server.
    EXPECT_TRUE(waitUntil([&] { return !service.requestsForPath(kSendPath).isEmpty(); }));
}

TEST_F(OutboundStatusViewTest, OtherButtonsAndOtherStatusesNeverRetry)
{
    const int id = storeMessage(-1);
    QList<int> retried;
    // Replaces the real retry with a list, so the test counts retries without sending anything.
    OutboundStatusView::setRetry([&retried](int clientMessageId) { retried << clientMessageId; });
    // A badge whose status is not the error one ignores a "TRY AGAIN" title.
    OutboundStatusView unknown(4, id);
    // The sheet has TRY AGAIN at index 0 and OK at index 1. The badges did not open it, as the
    // handler is called directly with chosen indexes.
    ActionSheet foreign(u"t"_s, nullptr, u"OK"_s, {}, {u"TRY AGAIN"_s});
    unknown.actionSheetClickedButtonAtIndex(&foreign, 0);
    OutboundStatusView failed(-1, id);
    failed.actionSheetClickedButtonAtIndex(&foreign, 1);  // OK
    failed.actionSheetClickedButtonAtIndex(&foreign, -1); // no button
    failed.actionSheetClickedButtonAtIndex(&foreign, 5);  // beyond the buttons
    EXPECT_TRUE(retried.isEmpty());
    // The one valid pair of status and button. It shows that the hook works, so the empty list
    // before it comes from the refused calls.
    failed.actionSheetClickedButtonAtIndex(&foreign, 0);
    EXPECT_EQ(retried, QList<int>{id});
}

TEST_F(OutboundStatusViewTest, SheetOfABadgeThatIsGoneDoesNothing)
{
    const int id = storeMessage(-1);
    OutboundStatusView *badge = badgeInWindow(-1, id);
    tap(badge);
    ActionSheet *sheet = ActionSheet::visibleActionSheet();
    ASSERT_NE(sheet, nullptr);
    // The cell showed another row while the sheet was open.
    delete badge;
    ASSERT_TRUE(sheet->pressButtonWithTitle(u"TRY AGAIN"_s));
    drain();
    // The status in the store, the notifications and the server requests are each checked, as a
    // retry would leave its mark on all three.
    EXPECT_EQ(statusOf(id), u"-1"_s);
    EXPECT_TRUE(postedNamed(Sender::kMessageStatusChangedNotification).isEmpty());
    EXPECT_TRUE(service.requestsForPath(kSendPath).isEmpty());
}
