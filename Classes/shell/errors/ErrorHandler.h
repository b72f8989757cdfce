#pragma once

#include "KolvoError.h"
#include "platform/ui/app/AlertViewDelegate.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ApiRequestError;
class AlertView;
class QObject;
struct Notification;
struct NetworkError;
struct sqlite3;

// Where errors reach the user: one error alert at a time (titled "oops", one "OK" button),
// silence for what the user cannot act on (no Internet connection, a busy or locked database,
// a device the server no longer knows), the page a server error names, and the network's ups
// and downs: one "Internet Not Available" alert per outage, dismissed by itself when the network
// returns, which also queues a receive and a send.
//
// Threading: every operation may be called from the main thread and from the network thread.
// Alerts are always made and shown on the main thread; a caller on another thread hands the
// alert over without waiting, so the network thread never blocks on the main thread. Whether an
// alert is on screen (or on its way there) is decided under the handler's lock, so two errors
// reported at once from two threads still show one alert.
class ErrorHandler : public AlertViewDelegate
{
public:
    static ErrorHandler &sharedInstance();
    // Replaces the shared instance by a fresh one (tests); alerts of the old one stay on screen
    // but no longer report to anybody.
    static void resetSharedInstanceForTesting();

    ~ErrorHandler() override;

    // The generic error alert. The message is the error's description; without an error,
    // "HTTP Error Code %d returned" for a status of 1 or more, else the unknown-error text. An
    // error of "NSURLErrorDomain" with code -1009 (no Internet connection) is not shown.
    void showErrorWithNSError(int status, const std::optional<KolvoError> &withNSError);
    void showErrorWithNSError(int status, const NetworkError &withNSError);
    // A server error's alert; none for a description beginning "Invalid Device Id".
    void showApiRequestError(const ApiRequestError &error);
    // Opens the page of a server error that names one and answers true; false for any other
    // error. Only an http or https page (the web screen) or a mapped screen opens; a URL that
    // would reach anything else shows the error's alert instead.
    bool flippedToUrl(const KolvoError &error);
    // The alert for the connection's last error; none for a row ready, busy or locked.
    void showSqliteError(sqlite3 *db);
    // Opens a URL that came from the server, through the navigator, on the main thread.
    void openUrl(const QString &url);

    // Told by the reachability monitor of the settings store; statuses as the monitor's.
    void reachabilityChanged(const Notification &notification);

    void alertViewDidDismissWithButtonIndex(AlertView *alertView, int buttonIndex) override;

    // The alerts on screen (main thread only); nullptr when none.
    AlertView *alertView() const;
    AlertView *noInternetAlert() const;
    // From any thread: whether an error alert is on screen or on its way there.
    bool isShowingErrorAlert() const;
    bool isShowingNoInternetAlert() const;
    bool internetErrorDisplayedSinceNetworkLastCameUp() const;

private:
    ErrorHandler();
    // Shows the error alert with the message unless one is already there.
    void showErrorAlert(const QString &message);
    void networkStatusChanged(int status);
    void showNoInternetAlert();
    void alertDestroyed(const QObject *alert);
    // Runs `work` on the main thread: at once when already there, else queued without waiting.
    // Skipped when the handler is gone by then.
    void onMainThread(std::function<void()> work);

    mutable std::mutex m_mutex;
    // Set when an error alert is decided, cleared when it is dismissed or destroyed.
    bool m_errorAlertReserved = false;
    bool m_noInternetAlertShowing = false;
    bool m_internetErrorDisplayedSinceNetworkLastCameUp = false;
    // Main thread only.
    QPointer<AlertView> m_alertView;
    QPointer<AlertView> m_noInternetAlert;
    // Identities of the alerts, kept after destruction for the comparison in alertDestroyed.
    const QObject *m_alertViewIdentity = nullptr;
    const QObject *m_noInternetAlertIdentity = nullptr;
};
