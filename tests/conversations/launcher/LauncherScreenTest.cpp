/*
 * Opens the features launcher through its address and checks its items, their pictures and what
 * choosing each of them does. `showLauncher` brings the screen up and `tap` presses an item's
 * button; the outcome is then read from the recorded addresses in `opened`, the visible alert and
 * the analytics events. The result of a tap depends on shared state, namely the chat services, the
 * location permission and the sharing setting, so tests arrange these before showing the screen.
 * The remaining tests cover the tablet pictures, the location permission itself, edit mode and the
 * bar and background.
 */
#include "tests/conversations/ConversationScreenFixture.h"

#include "Classes/conversations/launcher/AppLauncherView.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/shell/screens/UIToolbarExt.h"
#include "Classes/shell/styles/Themer.h"
#include "platform/ui/controls/LauncherButton.h"
#include "platform/ui/media/URLImageView.h"

#include <QLabel>

namespace {

// These are the addresses the tests expect to see opened. The item keys "vicina" and
// "online-buddies" are absent because they are not destinations: choosing them applies a rule that
// may lead to one of these addresses.
const QStringList kTargets = {
    u"tt://settings/chat_services"_s,
    u"tt://settings"_s,
    u"tt://uploadContacts"_s,
    u"tt://tellAFriend"_s,
    u"tt://settings/away"_s,
    u"tt://store"_s,
    u"tt://compose/quiplet"_s,
    u"tt://compose/vicina"_s,
    u"tt://settings/vicina"_s,
    u"tt://compose/onlinebuddies"_s,
    u"tt://compose/new"_s,
};

// Each value stands for one thing the location manager has been told: nothing at all, `unknown`,
// `refuse` or `fix`. Unasked comes first, so a `{}` in a case row means Unasked.
enum class Permission { Unasked, NoFixYet, Refused, Granted };

// The rows fill these fields by position, so the order here has to match the table in
// ChoosingAnItemFollowsItsRule. A change of order between fields of compatible types would compile
// and silently test something else.
struct SelectionCase
{
    const char *name;
    QString itemURL;
    // This is the user's own sharing setting, separate from the platform's permission below; the
    // Vicina item depends on both.
    bool sharing = true;
    Permission permission = Permission::Unasked;
    // -1: no outside service; otherwise whether service 3 is ready (and 4 disabled but ready).
    int outsideReady = -1;
    QStringList opened;
    QString alert;
    QString usage;
};

} // namespace

class LauncherScreenTest : public ConversationScreenFixture
{
protected:
    void SetUp() override
    {
        // GoogleTest calls just the overriding SetUp, so the base one has to be run from here
        // before anything is registered.
        ConversationScreenFixture::SetUp();
        registerScreen<FeatureViewController>(
            this, u"tt://features"_s,
            [](const QString &, const QVariantMap &) { return new FeatureViewController(); });
        recordOpenings(kTargets);
    }

    FeatureViewController *showLauncher()
    {
        shownWindow();
        auto *screen = qobject_cast<FeatureViewController *>(
            Navigator::sharedInstance().openURL(u"tt://features"_s));
        // Fatal assertions cannot be used in a function that returns a value, so a failure here is
        // recorded and the pointer is still returned. Callers therefore check it for null
        // themselves.
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(waitUntil([&] { return screen && screen->isViewVisible(); }));
        return screen;
    }

    static void tap(FeatureViewController *screen, const QString &itemURL)
    {
        AppLauncherView *launcher = screen->launcherView();
        LauncherButton *button = launcher->buttonForItem(launcher->itemWithURL(itemURL));
        // A fatal failure here ends `tap` but not the calling test, which carries on and then also
        // fails on what it expected the tap to do.
        ASSERT_NE(button, nullptr) << itemURL.toStdString();
        button->click();
    }
};

TEST_F(LauncherScreenTest, ShowsTheNineItemsInOrderThreeARowWithTheirPictures)
{
    FeatureViewController *screen = showLauncher();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), u"Features"_s);
    // The bar shows a picture in place of the title text, although the title is still set. The
    // label must have a width as well as a picture, since a label of no width would show nothing.
    auto *icon = qobject_cast<QLabel *>(screen->navigationItem()->titleView());
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_TRUE(icon->isVisible());
    EXPECT_GT(icon->width(), 0);
    AppLauncherView *launcher = screen->launcherView();
    ASSERT_EQ(launcher->pageCount(), 1);
    EXPECT_EQ(launcher->columnCount(), 3);

    const QStringList titles = {u"Online Buddies"_s, u"Vicina"_s,          u"Chat Services"_s,
                                u"Settings"_s,       u"Upload Contacts"_s, u"Tell-A-Friend"_s,
                                u"Tarnel"_s,         u"Store"_s,           u"Quiplet"_s};
    const QList<LauncherItemPtr> page = launcher->pages().first();
    // The sizes must agree before the loop, because it uses one index for both lists.
    ASSERT_EQ(page.size(), titles.size());
    for (int i = 0; i < page.size(); ++i) {
        EXPECT_EQ(page[i]->title(), titles[i]);
        EXPECT_FALSE(page[i]->canDelete());
        LauncherButton *button = launcher->buttonForItem(page[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << titles[i].toStdString();
        // Three a row: the column and the row follow from the position.
        const QRect frame = button->geometry();
        // For i = 4 the column is 4 % 3 = 1 and the row is 4 / 3 = 1, so the button starts one
        // third across and one button height down. The width is divided in whole pixels before
        // multiplying, and the screen has to round the same way.
        EXPECT_EQ(frame.x(), (i % 3) * (launcher->width() / 3)) << titles[i].toStdString();
        EXPECT_EQ(frame.y(), (i / 3) * launcher->buttonHeight()) << titles[i].toStdString();
        // The bundle's file names are case-sensitive: every picture must load as named.
        EXPECT_FALSE(button->imageView()->loadedImage().isNull()) << page[i]->image().toStdString();
    }
    saveScreenshot(Application::sharedInstance().window().grab().toImage(), u"features-launcher"_s);
}

TEST_F(LauncherScreenTest, ATabletUsesTheIpadPicturesAndTheyExist)
{
    // The device is switched before the launcher is made, so its items are created with tablet
    // pictures. The direct call shows the rule by itself: a name without an extension gains
    // "-ipad.png".
    Device::current().setFacts(Device::padFacts());
    EXPECT_EQ(FeatureViewController::featureImage(u"bundle://vicina-feature"_s),
              u"bundle://vicina-feature-ipad.png"_s);
    FeatureViewController *screen = showLauncher();
    ASSERT_NE(screen, nullptr);
    const QList<LauncherItemPtr> page = screen->launcherView()->pages().first();
    for (const LauncherItemPtr &item : page) {
        EXPECT_TRUE(item->image().endsWith(u"-ipad.png"_s)) << item->image().toStdString();
        // The suffix proves only how the name was built; a loaded image proves that the bundle has
        // a file by that name.
        EXPECT_FALSE(
            screen->launcherView()->buttonForItem(item)->imageView()->loadedImage().isNull())
            << item->image().toStdString();
    }
}

TEST_F(LauncherScreenTest, ChoosingAnItemFollowsItsRule)
{
    const QString composeVicina = u"tt://compose/vicina"_s;
    const QString chatServices = u"tt://settings/chat_services"_s;
    // Most items simply open their own address. Online Buddies needs a ready outside service, or
    // else it shows an alert and opens the chat service settings. Vicina needs sharing switched
    // on: without it nothing opens, even with permission granted. With sharing on it opens its
    // compose screen in every permission state, and a refusal adds an alert on top.
    const SelectionCase cases[] = {
        {"chat services", chatServices, true, {}, -1, {chatServices}, {}, u"Chat Services"_s},
        {"settings", u"tt://settings"_s, true, {}, -1, {u"tt://settings"_s}, {}, u"Settings"_s},
        {"upload contacts",
         u"tt://uploadContacts"_s,
         true,
         {},
         -1,
         {u"tt://uploadContacts"_s},
         {},
         u"Upload Contacts"_s},
        {"tell a friend",
         u"tt://tellAFriend"_s,
         true,
         {},
         -1,
         {u"tt://tellAFriend"_s},
         {},
         u"Tell A Friend"_s},
        {"away", u"tt://settings/away"_s, true, {}, -1, {u"tt://settings/away"_s}, {}, u"Tarnel"_s},
        {"store", u"tt://store"_s, true, {}, -1, {u"tt://store"_s}, {}, u"Store"_s},
        {"quiplet",
         u"tt://compose/quiplet"_s,
         true,
         {},
         -1,
         {u"tt://compose/quiplet"_s},
         {},
         u"Quiplet"_s},
        {"buddies with a ready outside service",
         u"online-buddies"_s,
         true,
         {},
         1,
         {u"tt://compose/onlinebuddies"_s},
         {},
         u"Online Buddies"_s},
        {"buddies with only the built-in service ready",
         u"online-buddies"_s,
         true,
         {},
         -1,
         {chatServices},
         u"No Chat Services Found"_s,
         u"Online Buddies"_s},
        {"buddies with the outside service not ready",
         u"online-buddies"_s,
         true,
         {},
         0,
         {chatServices},
         u"No Chat Services Found"_s,
         u"Online Buddies"_s},
        {"vicina not shared",
         u"vicina"_s,
         false,
         Permission::Granted,
         -1,
         {},
         u"Enable Vicina Service"_s,
         u"Vicina"_s},
        {"vicina before anything was asked",
         u"vicina"_s,
         true,
         Permission::Unasked,
         -1,
         {composeVicina},
         {},
         u"Vicina"_s},
        {"vicina before the first fix",
         u"vicina"_s,
         true,
         Permission::NoFixYet,
         -1,
         {composeVicina},
         {},
         u"Vicina"_s},
        {"vicina with permission",
         u"vicina"_s,
         true,
         Permission::Granted,
         -1,
         {composeVicina},
         {},
         u"Vicina"_s},
        {"vicina refused",
         u"vicina"_s,
         true,
         Permission::Refused,
         -1,
         {composeVicina},
         u"Enable Location Services"_s,
         u"Vicina"_s},
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with fresh screens, and the registrations from SetUp are repeated so
        // that the launcher and the recorded addresses are in place again.
        resetScreens();
        registerScreen<FeatureViewController>(
            this, u"tt://features"_s,
            [](const QString &, const QVariantMap &) { return new FeatureViewController(); });
        recordOpenings(kTargets);
        opened.clear();
        // Services and location state are dropped between cases. Otherwise a service added for one
        // case would count in the next, and a refusal would persist, since a later `unknown` does
        // not lift it.
        ChatServiceManager::resetSharedInstanceForTesting();
        GeoLocationController::resetSharedInstanceForTesting();
        addChatService(0, true);
        // With `outsideReady` at 0, service 3 is not ready and the ready service 4 is disabled.
        // The expected alert shows that a disabled service does not count as available, however
        // ready it is.
        if (c.outsideReady >= 0) {
            addChatService(4, true, true);
            addChatService(3, c.outsideReady == 1);
        }
        Settings::sharedInstance().setShareMyLocation(c.sharing);
        // The permission is settled before the launcher is shown and tapped, because the tap reads
        // it to choose between opening quietly and opening with an alert.
        switch (c.permission) {
        case Permission::Unasked:
            break;
        case Permission::NoFixYet:
            locationManager().unknown();
            break;
        case Permission::Refused:
            locationManager().refuse();
            break;
        case Permission::Granted:
            locationManager().fix();
            break;
        }
        // The event list is not emptied between cases, so its length is noted here and just what
        // follows is compared.
        const int eventsBefore = int(analytics->events().size());

        FeatureViewController *screen = showLauncher();
        ASSERT_NE(screen, nullptr);
        tap(screen, c.itemURL);

        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(alertTitle(), c.alert);
        // One tap gives exactly one event, including the cases that end in an alert or open
        // nothing.
        EXPECT_EQ(analytics->events().mid(eventsBefore),
                  QStringList{u"Zarnik Feature|Clicked="_s + c.usage});
    }
}

TEST_F(LauncherScreenTest, TheVicinaPromptOpensTheSettingsOnYesOnly)
{
    // Sharing is off for both answers, so each tap brings up the question instead of the compose
    // screen.
    Settings::sharedInstance().setShareMyLocation(false);
    for (const auto &[button, expected] :
         {std::pair{u"No"_s, QStringList{}},
          std::pair{u"Yes"_s, QStringList{u"tt://settings/vicina"_s}}}) {
        SCOPED_TRACE(button.toStdString());
        opened.clear();
        FeatureViewController *screen = showLauncher();
        ASSERT_NE(screen, nullptr);
        tap(screen, u"vicina"_s);
        AlertView *prompt = AlertView::visibleAlert();
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->message(), u"Share your location with your friends?"_s);
        // "No" is also the cancel button, so cancelling the prompt counts as declining.
        EXPECT_EQ(prompt->buttonTitleAtIndex(prompt->cancelButtonIndex()), u"No"_s);
        ASSERT_TRUE(prompt->pressButtonWithTitle(button));
        // The prompt has to be gone before the next round, which would otherwise pick up the old
        // one as its own.
        EXPECT_TRUE(waitUntil([] { return AlertView::visibleAlert() == nullptr; }));
        EXPECT_EQ(opened, expected);
    }
}

TEST_F(LauncherScreenTest, TheRefusedLocationAlertNamesTheClientAndTheDevice)
{
    Settings::sharedInstance().setShareMyLocation(true);
    // Sharing is on and the platform has refused, which is the combination that leads to this
    // alert.
    locationManager().refuse();
    FeatureViewController *screen = showLauncher();
    ASSERT_NE(screen, nullptr);
    tap(screen, u"vicina"_s);
    AlertView *alert = AlertView::visibleAlert();
    ASSERT_NE(alert, nullptr);
    const QString message = alert->message();
    EXPECT_TRUE(message.contains(Settings::sharedInstance().clientName())) << message.toStdString();
    EXPECT_TRUE(message.contains(Device::current().model())) << message.toStdString();
    // Neither a generic device name nor a raw format mark may remain, which shows that the real
    // values were put into the text.
    EXPECT_FALSE(message.contains(u"iDevice"_s)) << message.toStdString();
    EXPECT_FALSE(message.contains(u"%@"_s)) << message.toStdString();
    // A single button means the alert informs and offers no choice.
    EXPECT_EQ(alert->numberOfButtons(), 1);
}

TEST_F(LauncherScreenTest, ALaterFixTakesTheRefusalBack)
{
    // The permission follows the platform's latest word, in both directions.
    locationManager().refuse();
    EXPECT_EQ(locationManager().authorization(), PositionSource::Authorization::Denied);
    // Not knowing the position says nothing about permission, so the refusal stands. An actual fix
    // could not come without permission and therefore does change the answer.
    locationManager().unknown();
    EXPECT_EQ(locationManager().authorization(), PositionSource::Authorization::Denied);
    locationManager().fix();
    EXPECT_EQ(locationManager().authorization(), PositionSource::Authorization::Authorized);
    // A source created as unavailable reports a denial from the start, without being told of a
    // refusal.
    EXPECT_EQ(PositionSource::createUnavailable(u"none"_s)->authorization(),
              PositionSource::Authorization::Denied);
}

TEST_F(LauncherScreenTest, HoldingAnIconNeverStartsEditing)
{
    FeatureViewController *screen = showLauncher();
    ASSERT_NE(screen, nullptr);
    AppLauncherView *launcher = screen->launcherView();
    // Whatever asks for edit mode (the hold's timer calls beginEditing), none starts.
    launcher->beginEditing();
    EXPECT_FALSE(launcher->isEditing());
    const QList<LauncherItemPtr> page = launcher->pages().first();
    // The buttons carry an editing state of their own, so they are checked as well as the
    // launcher.
    for (const LauncherItemPtr &item : page)
        EXPECT_FALSE(launcher->buttonForItem(item)->isEditing());
    // A tap still chooses the item.
    tap(screen, u"tt://settings/chat_services"_s);
    EXPECT_EQ(opened, QStringList{u"tt://settings/chat_services"_s});
}

TEST_F(LauncherScreenTest, TheBarCarriesComposeAndTheBackgroundFollowsTheTheme)
{
    FeatureViewController *screen = showLauncher();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->rightBarContainer());
    auto *toolbar = qobject_cast<UIToolbarExt *>(screen->rightBarContainer()->customView());
    ASSERT_NE(toolbar, nullptr);
    // 66 points, or wider when the button needs it.
    EXPECT_GE(toolbar->width(), 66);
    EXPECT_TRUE(toolbar->isTranslucent());
    const QList<BarButtonItem *> items = toolbar->items();
    // The count is fixed before the items are read by position: a fixed space of 12, then Compose.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->system(), BarButtonItem::SystemItem::FixedSpace);
    EXPECT_EQ(items[0]->width(), 12);
    EXPECT_EQ(items[1]->system(), BarButtonItem::SystemItem::Compose);
    ASSERT_NE(toolbar->widgetForItem(items[1]), nullptr);
    // The whole button must fit on the toolbar, not just its centre, so that no part of it falls
    // outside the area that can be tapped.
    EXPECT_TRUE(toolbar->rect().contains(toolbar->widgetForItem(items[1])->geometry()));
    items[1]->trigger();
    EXPECT_EQ(opened, QStringList{u"tt://compose/new"_s});
    // Compose reports no usage event.
    EXPECT_TRUE(analytics->events().isEmpty());

    EXPECT_EQ(screen->backgroundView()->image(), Themer::sharedInstance().backgroundImage());
    // The theme computes the rectangle in fractions, while a widget's geometry has whole pixels,
    // so the expected value is rounded before comparing.
    EXPECT_EQ(screen->backgroundView()->geometry(),
              Themer::backgroundRectFromBounds(QRectF(screen->view()->rect())).toRect());
    EXPECT_EQ(screen->launcherView()->geometry(), screen->view()->rect());

    QVariantMap state;
    // The launcher declines to save its state; what it shows does not need restoring.
    EXPECT_FALSE(screen->persistView(state));

    // A theme change brings the new theme's background.
    const QImage before = screen->backgroundView()->image();
    selectTheme(u"whiteout"_s);
    Themer::sharedInstance().refreshTheme();
    EXPECT_TRUE(waitUntil([&] { return screen->backgroundView()->image() != before; }));
    // Differing from the old picture is not enough; the new one must be exactly the current
    // theme's.
    EXPECT_EQ(screen->backgroundView()->image(), Themer::sharedInstance().backgroundImage());
}
