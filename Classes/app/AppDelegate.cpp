#include "AppDelegate.h"

#include "Classes/shell/ads/QzAdManager.h"
#include "platform/foundation/NotificationCenter.h"

#include "ApplicationHooks.h"
#include "ApplicationURLMap.h"

#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/MessageDeleter.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/engine/Sender.h"
#include "Classes/engine/TeravoxContact.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/screens/KolvoController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/Database.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/sync/SettingsInitializer.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/PushNotificationService.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>
#include <QWidget>

#include <thread>
#include <utility>

using namespace Qt::StringLiterals;

const QString AppDelegate::kLaunchOptionsRemoteNotificationKey = u"remote_notification"_s;
const QString AppDelegate::kInstallationIdentifierKey = u"installation_identifier"_s;

namespace {

// The database version below which the launch rebuilds the file.
constexpr double kRebuildBelowVersion = 1.1;
// Milliseconds between two looks at a modal screen on its way out.
constexpr int kModalCloseSlice = 100;

// Watches the window for being minimised or hidden, which is the background on this platform.
class WindowStateWatcher : public QObject
{
public:
    WindowStateWatcher(AppDelegate *delegate, QWidget *window)
        : QObject(delegate), m_delegate(delegate), m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        const bool hiddenNow = m_window->isMinimized() || !m_window->isVisible();
        if ((event->type() == QEvent::WindowStateChange || event->type() == QEvent::Hide ||
             event->type() == QEvent::Show) &&
            hiddenNow != m_hidden) {
            m_hidden = hiddenNow;
            if (m_hidden) {
                m_delegate->applicationWillResignActive();
                m_delegate->applicationDidEnterBackground();
            } else if (!m_delegate->appIsActive() &&
                       AppDelegate::isForeground(QGuiApplication::applicationState())) {
                // Back on show: the application state may not change when the window does.
                m_delegate->applicationDidBecomeActive();
            }
        }
        return false;
    }

private:
    AppDelegate *m_delegate;
    QPointer<QWidget> m_window;
    bool m_hidden = false;
};

} // namespace

AppDelegate::AppDelegate(PushNotificationService *pushService,
                         std::shared_ptr<LaunchComponents> components, QObject *parent)
    : QObject(parent), m_pushService(pushService),
      m_components(components ? std::move(components) : std::make_shared<LaunchComponents>())
{
    if (m_pushService) {
        connect(m_pushService, &PushNotificationService::registered, this,
                &AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken);
        connect(m_pushService, &PushNotificationService::failedToRegister, this,
                &AppDelegate::didFailToRegisterForRemoteNotificationsWithError);
        connect(m_pushService, &PushNotificationService::notificationReceived, this,
                &AppDelegate::didReceiveRemoteNotification);
        connect(m_pushService, &PushNotificationService::connectionRestored, this,
                &AppDelegate::pushConnectionRestored);
    }
}

AppDelegate::~AppDelegate()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    Scheduler::shared().cancelPreviousPerformRequests(this);
    if (!m_backgroundWorker.isIdle()) {
        // The worker waits for the queue; nothing may outlive the delegate it reports to.
        NetworkOperation::queue().cancelAllOperations();
        m_backgroundWorker.waitUntilIdle();
    }
    if (KolvoController::applicationDelegate() == this)
        KolvoController::setApplicationDelegate(nullptr);
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap &launchOptions)
{
    Settings &settings = Settings::sharedInstance();
    settings.setNewAccountRequested(false);
    GlobalStyleSheet::install();

    // Database: a file of an older version is rebuilt. The existence test comes first, since
    // reading the version of a missing file would create an empty one. A file whose version
    // cannot be read is left to the database's own check, which keeps a damaged file aside
    // instead of deleting it.
    Database &database = Database::sharedInstance();
    bool force = false;
    if (QFile::exists(database.databasePath())) {
        const float version = settings.dbVersion();
        force = version > 0.0f && double(version) < kRebuildBelowVersion;
    }
    settings.setNewAccountRequested(false);
    const int created = database.createIfNecessaryWithForce(force);
    if (created != 0)
        qWarning() << "AppDelegate: the database could not be prepared, result" << created;

    ChatServiceManager::sharedInstance();
    m_components->installLinkDetection();
    settings.setServerBuild(QString());

    doTracking(settings.enableInAppTracking());

    readLaunchPayload(launchOptions.value(kLaunchOptionsRemoteNotificationKey).toMap());

    fillDefaultParameters();

    Navigator &navigator = Navigator::sharedInstance();
    if (m_initialServerMessageId != 0)
        navigator.resetDefaults();
    navigator.setPersistenceMode(Navigator::PersistenceMode::All);
    KolvoController::setApplicationDelegate(this);
    Application::sharedInstance().window().makeKeyAndVisible();

    mapApplicationScreens(this);
    bindLaunchHooks(this);
    observeStaleTerms();

    // The pushed message's thread opens after the first receive; only now can the inbox that
    // this opens exist.
    if (m_initialServerMessageId != 0)
        Retriever::setInitialServerMessageId(m_initialServerMessageId);

    TeravoxContact::removeOldTeravoxContact();

    m_components->restoreInbox(true);
    if (m_components->inboxUnfilteredCount() == 0)
        m_components->loadInboxFromDb();

    if (m_initialServerMessageId != 0 || !navigator.restoreViewControllers())
        openUrl(u"tt://header"_s);

    if (!settings.encodedPushNotificationToken().isNull())
        requestPushNotificationToken();
    else
        executeStartupStep(evaluateStartupState());
    return true;
}

void AppDelegate::observeStaleTerms()
{
    // A settings initialisation that finds the terms changed takes their acceptance back; the
    // started application then leaves the inbox for the welcome screen, which asks for it again
    // (until then nothing is received).
    QPointer<AppDelegate> self(this);
    NotificationCenter::defaultCenter().addObserver(
        this, SettingsInitializer::kRefreshNotification, [self](const Notification &) {
            if (self && self->m_startupComplete && self->evaluateStartupState() == 3)
                self->executeStartupStep(3);
        });
}

void AppDelegate::fillDefaultParameters()
{
    const Settings &settings = Settings::sharedInstance();
    ApiRequest::setDefaultServer(settings.defaultServer());
    ApiRequest::setDefaultApplicationPath(settings.defaultApplicationPath());
    const Device &device = Device::current();
    ApiRequest::setDefaultParameter(u"client_name"_s, settings.bundleName());
    ApiRequest::setDefaultParameter(u"client_version"_s, settings.clientVersion());
    ApiRequest::setDefaultParameter(u"device_id"_s, device.uniqueIdentifier());
    ApiRequest::setDefaultParameter(u"system_name"_s, device.systemName());
    ApiRequest::setDefaultParameter(u"system_version"_s, device.systemVersion());
    ApiRequest::setDefaultParameter(u"device_model"_s, device.model());
    ApiRequest::setDefaultParameter(u"locale"_s, QLocale().name());
    const QStringList languages = QLocale().uiLanguages();
    ApiRequest::setDefaultParameter(u"language"_s, languages.value(0));
    if (!settings.teravoxPhoneNumber().isEmpty())
        ApiRequest::setDefaultParameter(Settings::kTeravoxPhoneNumberKey,
                                        settings.teravoxPhoneNumber());
    if (!settings.teravoxAuthToken().isEmpty())
        ApiRequest::setDefaultParameter(Settings::kTeravoxAuthTokenKey,
                                        settings.teravoxAuthToken());
}

void AppDelegate::attachToApplication(QGuiApplication *application, QWidget *window)
{
    if (application) {
        // Focus moving to another window leaves the application active; only hiding it (or
        // the system suspending it) does not.
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (!isForeground(state))
                        applicationWillResignActive();
                    else if (!m_appIsActive)
                        applicationDidBecomeActive();
                });
        connect(application, &QCoreApplication::aboutToQuit, this,
                &AppDelegate::applicationWillTerminate);
    }
    if (window)
        new WindowStateWatcher(this, window);
    const bool shown = window ? window->isVisible() && !window->isMinimized() : true;
    if (application && shown && !m_appIsActive && isForeground(application->applicationState()))
        applicationDidBecomeActive();
}

bool AppDelegate::isForeground(Qt::ApplicationState state)
{
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

int AppDelegate::evaluateStartupState() const
{
    const Settings &settings = Settings::sharedInstance();
    if (settings.encodedPushNotificationToken().isNull())
        return 1;
    if (settings.teravoxAuthToken().isEmpty())
        return 2;
    if (settings.teravoxPhoneNumber().isEmpty() || !settings.tAndCAccepted())
        return 3;
    return 0;
}

bool AppDelegate::executeStartupStep(int state)
{
    if (state == 0) {
        startUp();
    } else if (state == 1) {
        requestPushNotificationToken();
    } else if (currentWelcomeViewController()) {
        // Already asking: closing and reopening it would lose what the user typed.
    } else if (closeModalKolvoControllerBeforeOpeningWelcomeController()) {
        openUrl(u"tt://welcome"_s);
    }
    return true;
}

void AppDelegate::startUp()
{
    // The waits below serve other events; a push or token arriving meanwhile must not start a
    // second pass.
    if (m_inStartUp)
        return;
    m_inStartUp = true;
    waitUntilModalWelcomeViewIsCompletelyDismissed();
    Settings &settings = Settings::sharedInstance();
    if (m_components->inboxUnfilteredCount() == 0)
        settings.setLastServerMessageId(0);
    if (!topScreenIsKindOf(m_components->screenClasses().threadScreen()))
        openUrl(u"tt://header"_s);
    Retriever::retriever()->addToQueue();
    Sender::sender()->addToQueue();
    MessageDeleter::messageDeleter()->addToQueue();
    m_components->createAdManager();
    m_components->trackLocation(settings.shareMyLocation());
    m_startupComplete = true;
    m_inStartUp = false;
    openPendingLink();
}

void AppDelegate::openPendingLink()
{
    if (m_pendingLink.isEmpty() || evaluateStartupState() != 0)
        return;
    const QString target = std::exchange(m_pendingLink, QString());
    if (!closeModalKolvoControllerBeforeOpeningWelcomeController())
        return;
    QMetaObject::invokeMethod(
        this, [this, target] { openUrl(target); }, Qt::QueuedConnection);
}

bool AppDelegate::justWokeUp() const
{
    return !m_appIsActive || Clock::current().secondsSinceEpoch() - m_wakeUpTime < 1.0;
}

void AppDelegate::applicationDidBecomeActive()
{
    m_appIsActive = true;
    NotificationCenter::defaultCenter().post(QzAdManager::kAppForegroundedNotification);
    ViewController *top = Navigator::sharedInstance().topViewController();
    const bool fullScreenModalOnTop =
        qobject_cast<KolvoController *>(top) != nullptr &&
        !topScreenIsKindOf(m_components->screenClasses().composeScreen());
    if (!fullScreenModalOnTop && evaluateStartupState() == 0) {
        // The one-second pause that the oldest device model needs is left out: it would only
        // stall this platform's main thread.
        Retriever::retriever()->addToQueue();
        Sender::sender()->addToQueue();
        if (Settings::sharedInstance().needInitializeSettingsRequest())
            m_components->queueSettingsInitializer();
    }
    m_wakeUpTime = Clock::current().secondsSinceEpoch();
}

void AppDelegate::applicationWillResignActive()
{
    m_appIsActive = false;
}

void AppDelegate::applicationDidEnterBackground()
{
    NotificationCenter::defaultCenter().post(QzAdManager::kAppBackgroundedNotification);
    logOutOfSharingServices();
    m_components->saveInbox();
    Navigator::sharedInstance().persistViewControllers();
    if (m_backgroundTaskIdentifier != kInvalidBackgroundTask)
        return; // one background task at a time; the running one already drains the queue
    const quint32 task = m_nextBackgroundTask++;
    m_backgroundTaskIdentifier = task;
    m_backgroundExpiry = Scheduler::shared().performAfterDelay(
        kBackgroundTaskLifetime, this, u"backgroundTaskExpired"_s, [this, task] {
            NetworkOperation::queue().cancelAllOperations();
            ReversePhoneLookup::cancelAll();
            endBackgroundTask(task);
        });
    m_backgroundWorker.run([this, task] {
        auto updater = SettingsUpdater::settingsUpdaterWithDb(nullptr);
        updater->setApplicationBackgrounding(true);
        updater->addToQueue();
        NetworkOperation::queue().waitUntilAllOperationsAreFinished();
        QMetaObject::invokeMethod(
            this, [this, task] { endBackgroundTask(task); }, Qt::QueuedConnection);
    });
}

void AppDelegate::endBackgroundTask(quint32 identifier)
{
    if (identifier == kInvalidBackgroundTask || identifier != m_backgroundTaskIdentifier)
        return;
    m_backgroundExpiry.cancel();
    m_backgroundTaskIdentifier = kInvalidBackgroundTask;
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    logOutOfSharingServices();
    auto updater = SettingsUpdater::settingsUpdaterWithDb(nullptr);
    updater->setApplicationExiting(true);
    updater->addToQueue();
    m_components->saveInbox();

    // A hung request must not hold the exit: wait a few seconds, serving the main thread (which
    // queued operations may hand work to), then cancel what is left.
    OperationQueue &queue = NetworkOperation::queue();
    QElapsedTimer waited;
    waited.start();
    while (queue.operationCount() > 0 && waited.elapsed() < qint64(m_terminationDrainLimit * 1000))
        pumpEventsSlice();
    if (queue.operationCount() > 0) {
        qWarning() << "AppDelegate: cancelling" << queue.operationCount()
                   << "network operations at exit";
        queue.cancelAllOperations();
    }
    if (auto reachability = Settings::sharedInstance().reachability())
        reachability->stopNotifier();
}

void AppDelegate::pumpEventsSlice()
{
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
}

bool AppDelegate::screenIsMemberOf(const ViewController *screen, const QString &className) const
{
    return screen && !className.isEmpty() &&
           QString::fromLatin1(screen->metaObject()->className()) == className;
}

bool AppDelegate::isKindOf(const QObject *screen, const QString &className)
{
    return screen && !className.isEmpty() && screen->inherits(className.toLatin1().constData());
}

bool AppDelegate::topScreenIsKindOf(const QString &className) const
{
    return isKindOf(Navigator::sharedInstance().topViewController(), className);
}

KolvoController *AppDelegate::currentModalKolvoController() const
{
    auto *navigation =
        qobject_cast<NavigationController *>(Navigator::sharedInstance().modalViewController());
    if (!navigation)
        return nullptr;
    auto *screen = qobject_cast<KolvoController *>(navigation->topViewController());
    return screen && !screen->isReleased() ? screen : nullptr;
}

KolvoController *AppDelegate::currentWelcomeViewController() const
{
    KolvoController *modal = currentModalKolvoController();
    return screenIsMemberOf(modal, m_components->screenClasses().welcomeScreen()) ? modal : nullptr;
}

bool AppDelegate::shouldDismissKolvoController(KolvoController *controller)
{
    if (isKindOf(controller, m_components->screenClasses().termsScreen()))
        return m_components->termsAccepted(controller);
    return true;
}

void AppDelegate::dismissKolvoController(KolvoController *controller)
{
    if (!controller)
        return;
    QPointer<KolvoController> keep(controller);
    const bool runsGate = isKindOf(controller, m_components->screenClasses().welcomeScreen()) ||
                          isKindOf(controller, m_components->screenClasses().termsScreen());
    controller->dismissModalViewControllerAnimated(true);
    // A screen closed to make room for another (the welcome screen, a link's screen) leaves
    // the gate to whoever closed it.
    if (!runsGate || m_closingModal)
        return;
    const Settings &settings = Settings::sharedInstance();
    if (!settings.teravoxPhoneNumber().isEmpty())
        ApiRequest::setDefaultParameter(Settings::kTeravoxPhoneNumberKey,
                                        settings.teravoxPhoneNumber());
    if (!settings.encodedPushNotificationToken().isNull())
        ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey,
                                        settings.encodedPushNotificationToken());
    // Closing the welcome or terms screen lets the application start only once every
    // credential is present and the terms are accepted; otherwise the welcome screen returns.
    QPointer<KolvoController> closing(controller);
    QMetaObject::invokeMethod(
        this, [this, closing] { runGateAfterModalClose(closing); }, Qt::QueuedConnection);
}

void AppDelegate::runGateAfterModalClose(const QPointer<KolvoController> &closing)
{
    // The screen slides out before it is gone. While it is still the modal one the gate would
    // take it for a welcome screen that is still asking and do nothing, so it waits for the end
    // of the slide (in slices, without holding up the main thread).
    if (closing && currentModalKolvoController() == closing.data()) {
        QTimer::singleShot(kModalCloseSlice, this,
                           [this, closing] { runGateAfterModalClose(closing); });
        return;
    }
    // State 1 means a token request is under way; its answer runs the gate.
    const int state = evaluateStartupState();
    if (state != 1)
        executeStartupStep(state);
}

bool AppDelegate::closeModalKolvoControllerBeforeOpeningWelcomeController()
{
    KolvoController *modal = currentModalKolvoController();
    if (!modal)
        return true;
    if (!shouldDismissKolvoController(modal))
        return false;
    const bool wasClosing = m_closingModal;
    m_closingModal = true;
    dismissKolvoController(modal);
    waitUntilModalKolvoControllerIsCompletelyDismissed();
    m_closingModal = wasClosing;
    return currentModalKolvoController() == nullptr;
}

void AppDelegate::waitUntilModalKolvoControllerIsCompletelyDismissed()
{
    // Waits for the screen on top now: another one presented meanwhile is not waited for.
    QPointer<KolvoController> closing = currentModalKolvoController();
    if (!closing || m_waitDepth > 0)
        return;
    ++m_waitDepth;
    while (closing && currentModalKolvoController() == closing.data())
        pumpEventsSlice();
    --m_waitDepth;
}

void AppDelegate::waitUntilModalWelcomeViewIsCompletelyDismissed()
{
    QPointer<KolvoController> closing = currentWelcomeViewController();
    if (!closing || m_waitDepth > 0)
        return;
    ++m_waitDepth;
    while (closing && currentWelcomeViewController() == closing.data())
        pumpEventsSlice();
    --m_waitDepth;
}

void AppDelegate::openUrl(const QString &url)
{
    Navigator::sharedInstance().openURL(url);
}

void AppDelegate::showSimpleAlert(const QString &title, const QString &message,
                                  const QString &button)
{
    auto *alert = new AlertView(title, message, nullptr, button);
    alert->show();
}
