#pragma once

#include "FluentTrackingUpload.h"
#include "LaunchComponents.h"

#include "Classes/shell/screens/KolvoControllerDelegate.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/Scheduler.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class AlertView;
class KolvoController;
class PushNotificationService;
class QGuiApplication;
class QWidget;
class ViewController;

// The application delegate: runs the launch, decides through the start-up gate whether the
// device is paired (push token, auth token, account number and accepted terms), reacts to the
// application becoming active, going to the background and quitting, closes the full-screen
// modal screens, obtains the push token, dispatches pushed payloads and opens the application's
// own outside links.
//
// Ownership: main.cpp (or a test) owns it; it does not own the push service, which must outlive
// it. The inbox model, the screens' calls and the services start-up makes are reached through the
// LaunchComponents it is given.
//
// Threading: main thread, except the background task's worker (a BackgroundWorker, which queues
// a settings upload and waits for the network queue) and the conversion report's upload (its own
// thread, touching nothing shared). startUp, closing a modal screen and the waits turn the main
// event loop in 0.1 s slices, so pushes, links and timers may run inside them; startUp and the
// waits refuse to nest.
class AppDelegate : public QObject, public KolvoControllerDelegate
{
    Q_OBJECT

public:
    // Launch option holding the push payload that started the application.
    static const QString kLaunchOptionsRemoteNotificationKey;
    // The notification types the application asks for (every type).
    static constexpr int kRemoteNotificationTypeMask = 0xFF;
    // Seconds before a token request that got no answer is reported and repeated.
    static constexpr double kPushTokenRequestTimeout = 30.0;
    // Seconds the platform grants a background task before its expiry runs.
    static constexpr double kBackgroundTaskLifetime = 600.0;
    // Seconds termination waits for the network queue before cancelling what is left.
    static constexpr double kTerminationDrainLimit = 4.0;
    // The user-defaults key of the random identifier that conversion reports carry.
    static const QString kInstallationIdentifierKey;
    static constexpr quint32 kInvalidBackgroundTask = 0;

    AppDelegate(PushNotificationService *pushService,
                std::shared_ptr<LaunchComponents> components = nullptr, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The launch, in order: database, settings, default parameters, chat services, conversion
    // reports, launch payload, window, URL map, inbox, restore or inbox screen, gate. Answers
    // true.
    bool didFinishLaunchingWithOptions(const QVariantMap &launchOptions = {});
    // Follows the application's state and the window (minimised or hidden: background) and
    // quitting. Call once after the launch; a window already on show makes the application
    // active. On a desktop the application is active while its window is on show, whether or
    // not it has the keyboard focus: a window behind another one is still in use, and a push
    // arriving then is not one the user opened the application with.
    void attachToApplication(QGuiApplication *application, QWidget *window);
    // Whether a desktop application in `state` counts as active (in the foreground).
    static bool isForeground(Qt::ApplicationState state);

    // Start-up gate: 1 no push token, 2 no auth token, 3 no number or terms not accepted,
    // 0 ready.
    int evaluateStartupState() const;
    // 0 starts up, 1 asks for a push token, anything else opens the welcome screen. True.
    bool executeStartupStep(int state);
    void startUp();
    bool startupComplete() const { return m_startupComplete; }
    // True while inactive and during the first second after becoming active.
    bool justWokeUp() const;

    // Lifecycle.
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillTerminate();
    bool appIsActive() const { return m_appIsActive; }
    quint32 backgroundTaskIdentifier() const { return m_backgroundTaskIdentifier; }
    // Ends the background task `identifier` when it is still the current one (main thread).
    void endBackgroundTask(quint32 identifier);
    // What termination waits at most for the queue (tests shorten it).
    void setTerminationDrainLimit(double seconds) { m_terminationDrainLimit = seconds; }

    // Modal full-screen screens.
    void dismissKolvoController(KolvoController *controller) override;
    bool shouldDismissKolvoController(KolvoController *controller) override;
    void kolvoControllerDidAppear(KolvoController *controller) override { (void)controller; }
    KolvoController *currentModalKolvoController() const;
    // The modal screen when it is exactly the welcome screen (not a subclass).
    KolvoController *currentWelcomeViewController() const;
    // Closes the modal screen (when it agrees) and waits until it is gone; answers whether no
    // modal screen is left.
    bool closeModalKolvoControllerBeforeOpeningWelcomeController();
    void waitUntilModalKolvoControllerIsCompletelyDismissed();
    void waitUntilModalWelcomeViewIsCompletelyDismissed();
    void openUrl(const QString &url);

    // Conversion reports (only while tracking is enabled).
    void doTracking(bool enable);
    // The report's GET address: https, the installation's random identifier, never the device's.
    QUrl fluentTrackingUrl() const;
    // Starts the report; it goes on while the main thread turns (FluentTrackingUpload).
    void uploadFluentTracking(const QUrl &url);
    // A random identifier made once and kept in the user defaults.
    static QString installationIdentifier();

    // Push notifications.
    void requestPushNotificationToken();
    void pushTokenRequestTimedOut();
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token);
    void didFailToRegisterForRemoteNotificationsWithError(const QString &errorDescription);
    void didReceiveRemoteNotification(const QVariantMap &payload);
    // The push channel is back after an outage: once started up, a receive pass fetches what
    // arrived while no push could reach the device.
    void pushConnectionRestored();
    // Opens a link of the application's own scheme. Without a number it is dropped; while the
    // gate is not 0 (the push token not yet there, pairing or terms under way) the last one is
    // kept and opens at the end of start-up.
    bool handleOpenURL(const QUrl &url);
    // The navigation URL of the kept link; empty when none waits.
    QString pendingLink() const { return m_pendingLink; }
    bool uploadContactsRequested() const { return m_uploadContactsRequested; }
    qint64 initialServerMessageId() const { return m_initialServerMessageId; }

    // Each byte as two upper-case hexadecimal digits; no bytes give an empty (not null) text.
    static QString encodePushToken(const QByteArray &token);
    // The payload as logged: secrets and the sender ("loc-args") replaced, long values shortened.
    static QString describePayload(const QVariantMap &payload);
    // A plain decimal number (digits only, optionally one leading "-") that fits; else nothing.
    static std::optional<qint64> parseDecimal(const QVariant &value);

    LaunchComponents &components() const { return *m_components; }
    // The push channel given at construction.
    PushNotificationService *pushService() const { return m_pushService; }

private:
    static bool isKindOf(const QObject *screen, const QString &className);
    bool topScreenIsKindOf(const QString &className) const;
    bool screenIsMemberOf(const ViewController *screen, const QString &className) const;
    void readLaunchPayload(const QVariantMap &payload);
    void fillDefaultParameters();
    void observeStaleTerms();
    void showSimpleAlert(const QString &title, const QString &message, const QString &button);
    void openUploadContacts();
    // Runs the gate once `closing` (the screen just closed) has left the screen.
    void runGateAfterModalClose(const QPointer<KolvoController> &closing);
    // Opens the outside link kept while the device was not ready, once it is.
    void openPendingLink();
    // One slice of a wait: turns the main event loop for 0.1 s.
    static void pumpEventsSlice();
    void handleServicePush(const QVariantMap &payload);

    // Outside SDK calls; the bodies are bound to the SDK stand-ins at composition time.
    // Reports this launch to the ad-conversion reporter.
    void reportConversionLaunch();
    // Connects to the offer-wall network with the configured application id.
    void connectOfferWall();
    // Signs the sharing kit out of every service it is signed in to.
    void logOutOfSharingServices();
    // Hands an outside link to the ad-conversion reporter (only links of its own).
    void reportConversionOpenURL(const QUrl &url);

    PushNotificationService *m_pushService;
    std::shared_ptr<LaunchComponents> m_components;
    bool m_uploadContactsRequested = false;
    bool m_startupComplete = false;
    bool m_inStartUp = false;
    bool m_closingModal = false;
    bool m_terminated = false;
    int m_waitDepth = 0;
    qint64 m_initialServerMessageId = 0;
    double m_wakeUpTime = 0.0;
    bool m_appIsActive = false;
    quint32 m_backgroundTaskIdentifier = kInvalidBackgroundTask;
    quint32 m_nextBackgroundTask = 1;
    double m_terminationDrainLimit = kTerminationDrainLimit;
    Scheduler::Handle m_pushTokenTimeout;
    Scheduler::Handle m_backgroundExpiry;
    QPointer<AlertView> m_pushTimeoutAlert;
    // A screen opened by a launch push; the gate runs when it closes before start-up.
    QPointer<ViewController> m_uploadScreen;
    // The navigation URL of the last outside link given before the device was ready.
    QString m_pendingLink;
    BackgroundWorker m_backgroundWorker{QStringLiteral("Background task")};
    // Reports sent and not yet pruned; those in flight are aborted with the delegate.
    std::vector<std::unique_ptr<FluentTrackingUpload>> m_trackingUploads;
};
