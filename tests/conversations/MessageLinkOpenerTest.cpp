/*
 * Checks what happens when a link in a message is tapped: which links are accepted, which ask the
 * user first, and which address finally leaves the application. The decision is tested on its own
 * as a table, then opening is tested through alerts, and last the whole way from a bubble's text.
 * Recording hooks stand in for the desktop and the outside-link table, so nothing is really
 * opened. The fixture installs fresh hooks for each test and takes them out before the base
 * fixture is torn down.
 */
#include "tests/conversations/thread/BubbleFixture.h"

#include "Classes/conversations/MessageLinkOpener.h"

namespace {

// The desktop and the application's outside-link table, recorded: only "<scheme>://settings"
// is an application link.
class RecordingConversationHooks : public ConversationHooks
{
public:
    QString mapApplicationLink(const QString &url) const override
    {
        asked << url;
        return url.section(u"://"_s, 1) == u"settings"_s ? u"tt://settings"_s : QString();
    }
    // The answer is given before this returns, so a test can look for the outcome directly after
    // the call.
    void openExternalURL(const QUrl &url, std::function<void(bool)> done) override
    {
        opened << url.toString();
        done(desktopTakesIt);
    }

    // Mutable because the mapping method that fills it is const.
    mutable QStringList asked;
    QStringList opened;
    // Whether the desktop has a program for what is handed to it.
    bool desktopTakesIt = true;
};

// Q_OBJECT in a source file needs the generated moc code, which is why that is included at the
// very end.
class SettingsStandIn : public ViewController
{
    Q_OBJECT
};

// Taps links the way a bubble's text does.
class TappableBubbleText : public BubbleTextView
{
public:
    // The address serves as both the node's text and its target.
    void tap(const QString &url) { linkTapped(StyledTextNode::linkNode(url, url)); }
};

} // namespace

class MessageLinkOpenerTest : public BubbleFixture
{
protected:
    void SetUp() override
    {
        BubbleFixture::SetUp();
        // New hooks for each test, so both records start empty and the desktop accepts links.
        hooks = std::make_shared<RecordingConversationHooks>();
        ConversationHooks::setShared(hooks);
    }
    void TearDown() override
    {
        ConversationHooks::setShared(nullptr);
        BubbleFixture::TearDown();
    }

    std::shared_ptr<RecordingConversationHooks> hooks;
};

TEST_F(MessageLinkOpenerTest, DecidesByScheme)
{
    using Kind = MessageLinkOpener::Kind;
    // The application links in the table below are written with this scheme.
    ASSERT_EQ(Bundle::urlSchemes().value(0), u"kolvo"_s);
    struct Case
    {
        QString link;
        // The kind, the address to open and a third text: the address again for web links, the
        // bare number for telephone links, and empty for mail and application links. An empty {}
        // means the link is refused.
        MessageLinkOpener::Decision expected;
    };
    const QString page = u"http://example.com/a?b=1"_s;
    const QList<Case> cases = {
        {page, {Kind::Web, page, page}},
        {u"HTTPS://Example.com/x"_s,
         {Kind::Web, u"https://example.com/x"_s, u"https://example.com/x"_s}},
        {u"http://"_s, {}},
        {u"http://exa mple.com"_s, {}},
        {u"tel://+1 (555) 123-4567"_s, {Kind::Telephone, u"tel:+15551234567"_s, u"+15551234567"_s}},
        {u"tel:555.1234"_s, {Kind::Telephone, u"tel:5551234"_s, u"5551234"_s}},
        {u"tel://*72#"_s, {}},
        {u"tel://555*1"_s, {}},
        {u"tel://12+3"_s, {}},
        {u"tel://+"_s, {}},
        {u"mailto://ann@example.com"_s, {Kind::Mail, u"mailto:ann@example.com"_s, {}}},
        {u"MAILTO:ann@example.com"_s, {Kind::Mail, u"mailto:ann@example.com"_s, {}}},
        {u"mailto:ann@example.com?bcc=x@y.z"_s, {}},
        {u"mailto:nobody"_s, {}},
        {u"kolvo://settings"_s, {Kind::Application, u"tt://settings"_s, {}}},
        {u"KOLVO://settings"_s, {Kind::Application, u"tt://settings"_s, {}}},
        {u"kolvo://store/../settings"_s, {}},
        {u"other://settings"_s, {}},
        {u"tt://settings"_s, {}},
        {u"tt://chat_services/3/remove"_s, {}},
        {u"javascript:alert(1)"_s, {}},
        {u"file:///etc/passwd"_s, {}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        // decide() opens nothing, so the cases need no window and leave no alert behind.
        EXPECT_EQ(MessageLinkOpener::decide(c.link), c.expected);
    }
    // Only the application's own scheme is ever put to its link table.
    EXPECT_EQ(hooks->asked, (QStringList{u"kolvo://settings"_s, u"KOLVO://settings"_s,
                                         u"kolvo://store/../settings"_s}));
}

TEST_F(MessageLinkOpenerTest, WebAndTelephoneLinksLeaveOnlyAfterTheUserAgrees)
{
    struct Case
    {
        QString link;
        QString shown;  // in the alert's message
        QString opened; // once confirmed
    };
    const QList<Case> cases = {
        {u"https://example.com/menu?day=2"_s, u"https://example.com/menu?day=2"_s,
         u"https://example.com/menu?day=2"_s},
        {u"tel://(555) 123-4567"_s, u"5551234567"_s, u"tel:5551234567"_s},
    };
    shownWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        // Button 0 declines and button 1 agrees, so each link is tried both ways.
        for (const int button : {0, 1}) {
            hooks->opened.clear();
            EXPECT_TRUE(MessageLinkOpener::open(c.link));
            AlertView *alert = AlertView::visibleAlert();
            // Fatal, because the alert is used in the lines that follow.
            ASSERT_TRUE(alert);
            EXPECT_TRUE(alert->message().contains(c.shown)) << alert->message().toStdString();
            // Nothing may be handed to the desktop while the question is still open.
            EXPECT_TRUE(hooks->opened.isEmpty());
            alert->pressButton(button);
            EXPECT_EQ(hooks->opened, button == 1 ? QStringList{c.opened} : QStringList());
        }
    }
}

TEST_F(MessageLinkOpenerTest, ADesktopWithoutAProgramForTheLinkIsSaidSo)
{
    struct Case
    {
        QString link;
        bool confirmed; // an alert asks first
        QString title;
        QString shown; // in the failure's message
    };
    const QList<Case> cases = {
        {u"https://example.com/menu"_s, true, u"Cannot Open Link"_s, u"https://example.com/menu"_s},
        {u"tel://+1 (555) 123-4567"_s, true, u"Cannot Call"_s, u"+15551234567"_s},
        {u"mailto:ann@example.com"_s, false, u"Cannot Write Mail"_s, u"ann@example.com"_s},
    };
    shownWindow();
    // The same links run against a desktop that takes them and one that does not, so a failure
    // alert is shown to depend on the desktop's answer alone.
    for (const bool desktopTakesIt : {true, false}) {
        hooks->desktopTakesIt = desktopTakesIt;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.link.toStdString() + (desktopTakesIt ? " taken" : " not taken"));
            hooks->opened.clear();
            EXPECT_TRUE(MessageLinkOpener::open(c.link));
            // Web and telephone links ask first, while a mail link goes straight to the desktop.
            if (c.confirmed) {
                AlertView *confirmation = AlertView::visibleAlert();
                ASSERT_TRUE(confirmation);
                confirmation->pressButton(1);
                // Lets pending events run, so that the alerts counted below are those left after
                // the answer.
                QCoreApplication::processEvents();
            }
            // The hook notes the address before it answers, so there is one entry even when the
            // desktop refuses.
            EXPECT_EQ(hooks->opened.size(), 1);
            const QList<AlertView *> alerts = AlertView::visibleAlerts();
            if (desktopTakesIt) {
                EXPECT_TRUE(alerts.isEmpty());
                continue;
            }
            ASSERT_EQ(alerts.size(), 1);
            AlertView *failure = alerts.first();
            EXPECT_EQ(failure->title(), c.title);
            EXPECT_TRUE(failure->message().contains(c.shown)) << failure->message().toStdString();
            if (c.link.startsWith(u"tel"_s))
                saveScreenshot(shownWindow().grab().toImage(), u"MessageLinkOpener_NoDialler"_s);
            // The failure has to be dismissed, or it would still be up in the next case.
            failure->pressButton(0);
            EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        }
    }
}

TEST_F(MessageLinkOpenerTest, BubbleLinksNeverReachTheNavigatorsOperations)
{
    ViewController *screen = topScreen();
    int operationRuns = 0;
    ASSERT_TRUE(Navigator::sharedInstance().urlMap().fromObjectOperation(
        this, u"tt://chat_services/3/remove"_s, nullptr,
        [&](const QVariantMap &) { ++operationRuns; }));
    // First proves that the operation does run when the navigator is asked directly. Without this,
    // the count of 0 further down could just mean that the address was never mapped.
    Navigator::sharedInstance().openURL(u"tt://chat_services/3/remove"_s);
    ASSERT_EQ(operationRuns, 1);
    operationRuns = 0;
    registerScreen<SettingsStandIn>(
        this, u"tt://settings"_s,
        [](const QString &, const QVariantMap &) { return new SettingsStandIn; });

    TappableBubbleText text;
    // Three links that must do nothing: an internal address, the same path under the application's
    // scheme, which the hooks do not map, and a telephone link with "*" and "#".
    text.tap(u"tt://chat_services/3/remove"_s);
    text.tap(u"kolvo://chat_services/3/remove"_s);
    text.tap(u"tel://*21#"_s);
    EXPECT_EQ(operationRuns, 0);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    // The screen in front is still the one from the start, so no link led anywhere.
    EXPECT_EQ(Navigator::sharedInstance().topViewController(), screen);

    // The mail form with slashes is accepted and leaves in the standard form without them.
    text.tap(u"mailto://ann@example.com"_s);
    EXPECT_EQ(hooks->opened, QStringList{u"mailto:ann@example.com"_s});

    text.tap(u"kolvo://settings"_s);
    ViewController *top = Navigator::sharedInstance().topViewController();
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->isKindOfClass("SettingsStandIn"));
}

#include "MessageLinkOpenerTest.moc"
