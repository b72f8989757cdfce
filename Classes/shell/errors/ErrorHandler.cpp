/*
 * Turns errors and network changes into at most one error alert and one no-connection alert. The
 * show methods work out a text or stay silent, then meet in showErrorAlert(), which reserves the
 * single slot under m_mutex and makes the alert on the main thread. Dismissal or destruction of
 * the alert frees the slot. Reachability notifications take a separate path to
 * networkStatusChanged(), whose flags keep one outage from raising several alerts. m_mutex is not
 * recursive, so it is released before an alert is shown or dismissed.
 */
#include "ErrorHandler.h"

#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/settings/SettingsOperationHooks.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/net/NetworkError.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/NavigatorURL.h"
#include "platform/ui/navigation/ViewControllerRegistry.h"

#include <QDebug>

#include <sqlite3.h>

namespace {

// Guards only the sharedHandler pointer; the state inside a handler has its own m_mutex.
std::mutex errorHandlerMutex;
std::unique_ptr<ErrorHandler> sharedHandler;

// Matched with startsWith, so case and spacing must agree exactly; both showApiRequestError() and
// flippedToUrl() test it.
const QString kInvalidDeviceIdPrefix = QStringLiteral("Invalid Device Id");

QString localized(const char *key)
{
    return Localizer::localizedString(QString::fromLatin1(key));
}

QString unknownErrorText()
{
    return localized("An unknown error has occurred.  Please try again later.");
}

// A URL from the server opens only as a web page (http or https, through the catch-all) or as a
// mapped screen that can be made; never as an operation of an object.
bool opensFromOutside(const QString &url)
{
    const std::optional<URLMap::Match> match = Navigator::sharedInstance().urlMap().match(url);
    if (!match || match->isOperation)
        return false;
    if (match->isCatchAll) {
        const QString scheme = NavigatorURL::parse(url).scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return false;
    }
    // A mapping alone is not enough: without a registered way to make the screen the answer is no,
    // so that the caller can fall back to the error's alert.
    return ViewControllerRegistry::sharedInstance().contains(match->className, match->initializer);
}

} // namespace

ErrorHandler &ErrorHandler::sharedInstance()
{
    std::lock_guard lock(errorHandlerMutex);
    if (!sharedHandler)
        sharedHandler.reset(new ErrorHandler);
    return *sharedHandler;
}

void ErrorHandler::resetSharedInstanceForTesting()
{
    std::lock_guard lock(errorHandlerMutex);
    // The new handler is built before the old one is destroyed; each is registered under its own
    // address, so the old one's removal leaves the new registration in place.
    sharedHandler.reset(new ErrorHandler);
}

ErrorHandler::ErrorHandler()
{
    NotificationCenter::defaultCenter().addObserver(
        this, Reachability::kReachabilityChangedNotification,
        [this](const Notification &notification) { reachabilityChanged(notification); });
}

ErrorHandler::~ErrorHandler()
{
    // The observer's lambda holds a bare `this`, so the registration must end with the handler.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ErrorHandler::onMainThread(std::function<void()> work)
{
    if (MainThread::isMainThread()) {
        work();
        return;
    }
    // The token is tested when the work runs, not when it is posted, because the handler may be
    // replaced in between.
    MainThread::post([token = lifetimeToken(), work = std::move(work)] {
        if (!token.expired())
            work();
    });
}

void ErrorHandler::showErrorWithNSError(int status, const std::optional<KolvoError> &withNSError)
{
    // Domain and code are tested together, since the same number in another domain means a
    // different error.
    if (withNSError && withNSError->domain() == NetworkError::kURLErrorDomain &&
        withNSError->code() == NetworkError::NotConnectedToInternet)
        return;
    QString message;
    // The error's text wins over the status. Without an error, status 404 gives "HTTP Error Code
    // 404 returned" before translation, and status 0 or below gives the unknown-error text.
    if (withNSError)
        message = withNSError->localizedDescription();
    else if (status >= 1)
        message =
            Localizer::localizedFormat(QStringLiteral("HTTP Error Code %d returned"), {status});
    else
        message = unknownErrorText();
    showErrorAlert(message);
}

void ErrorHandler::showErrorWithNSError(int status, const NetworkError &withNSError)
{
    // The conversion keeps domain and code, so the test for a missing connection works for this
    // overload too.
    showErrorWithNSError(status, KolvoError::fromNetworkError(withNSError));
}

void ErrorHandler::showApiRequestError(const ApiRequestError &error)
{
    // Only a shortcut; the binding decision is made under the lock in showErrorAlert().
    if (isShowingErrorAlert())
        return;
    const QString description = error.localizedDescription();
    // The receive operation deals with a device that is no longer paired.
    if (description.startsWith(kInvalidDeviceIdPrefix))
        return;
    showErrorAlert(description.isEmpty() ? unknownErrorText() : description);
}

bool ErrorHandler::flippedToUrl(const KolvoError &error)
{
    const auto *apiError = dynamic_cast<const ApiRequestError *>(&error);
    if (!apiError)
        return false;
    const QString url = apiError->url();
    if (url.isEmpty())
        return false;
    if (MainThread::isMainThread()) {
        if (!opensFromOutside(url)) {
            qWarning() << "ErrorHandler: the server's page cannot be opened:" << url;
            return false;
        }
        openUrl(url);
        return true;
    }
    // Only the main thread may decide (the navigator lives there); a page that cannot open
    // gets the error's alert there instead.
    const QString description = apiError->localizedDescription();
    // URL and description are captured as copies, because the caller's error may be gone when the
    // posted work runs.
    onMainThread([this, url, description] {
        if (opensFromOutside(url)) {
            openUrl(url);
            return;
        }
        qWarning() << "ErrorHandler: the server's page cannot be opened:" << url;
        if (!description.startsWith(kInvalidDeviceIdPrefix))
            showErrorAlert(description.isEmpty() ? unknownErrorText() : description);
    });
    // Answers true before the URL has been judged: the posted work now deals with the error,
    // whether or not the page opens.
    return true;
}

void ErrorHandler::showSqliteError(sqlite3 *db)
{
    QString message;
    if (!db) {
        message = localized("Unknown SQL Error - db is NULL");
    } else {
        // Extended codes (a busy snapshot, a locked shared cache) count as their primary code.
        const SqliteConnection connection = SqliteConnection::borrow(db);
        // For example, SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY, so it stays
        // silent.
        const int code = connection.lastErrorCode() & 0xff;
        if (code == SQLITE_ROW || code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return;
        message = connection.lastError();
    }
    // The status 0 is not used, because an error is passed along and its description becomes the
    // text.
    showErrorWithNSError(0, KolvoError(0, message));
}

void ErrorHandler::openUrl(const QString &url)
{
    onMainThread([url] {
        URLAction action;
        // Marks the URL as coming from outside the application; callers of openUrl() need not set
        // this themselves.
        action.fromOutside = true;
        Navigator::sharedInstance().openURL(url, action);
    });
}

void ErrorHandler::showErrorAlert(const QString &message)
{
    {
        std::lock_guard lock(m_mutex);
        // A message that arrives while the slot is taken is dropped, not queued.
        if (m_errorAlertReserved)
            return;
        // Reserved before the alert exists, as its creation may still be waiting for the main
        // thread; a second error in that gap must already find the slot taken.
        m_errorAlertReserved = true;
    }
    // Must run outside the lock above: on the main thread the work starts at once and takes
    // m_mutex itself.
    onMainThread([this, message] {
        auto *alert = new AlertView(localized("oops"), message, this, localized("OK"));
        {
            std::lock_guard lock(m_mutex);
            m_alertView = alert;
            m_alertViewIdentity = alert;
        }
        // The alert can outlive the handler, so the token is tested before `this` is used.
        QObject::connect(alert, &QObject::destroyed,
                         [this, token = lifetimeToken()](QObject *object) {
                             if (!token.expired())
                                 alertDestroyed(object);
                         });
        alert->show();
    });
}

void ErrorHandler::reachabilityChanged(const Notification &notification)
{
    const std::shared_ptr<Reachability> monitor = Settings::sharedInstance().reachability();
    // Other monitors (the chat services') report the same network; one reaction is enough.
    if (!monitor || notification.object != monitor.get())
        return;
    // The status is read now and passed by value, so the queued work handles the state as it was
    // at this notification.
    const int status = monitor->currentReachabilityStatus();
    onMainThread([this, status] { networkStatusChanged(status); });
}

void ErrorHandler::networkStatusChanged(int status)
{
    if (status == Reachability::NotReachable) {
        bool show = false;
        {
            std::lock_guard lock(m_mutex);
            // The first loss sets both flags and shows the alert. If the user dismisses it and a
            // second loss is reported, the "displayed" flag is still set, so nothing appears until
            // a connection has been seen.
            show = !m_internetErrorDisplayedSinceNetworkLastCameUp && !m_noInternetAlertShowing;
            if (show)
                m_noInternetAlertShowing = true;
            m_internetErrorDisplayedSinceNetworkLastCameUp = true;
        }
        if (show)
            showNoInternetAlert();
        return;
    }
    // Any other status leaves the outage flags and the alert as they are.
    if (status != Reachability::ReachableViaWiFi && status != Reachability::ReachableViaWWAN)
        return;
    // The alert is taken out and the state cleared under the lock, then dismissed outside it,
    // because alertViewDidDismissWithButtonIndex() locks m_mutex as well. With its identity
    // already cleared, that callback changes nothing.
    QPointer<AlertView> alert;
    {
        std::lock_guard lock(m_mutex);
        alert = m_noInternetAlert;
        m_noInternetAlert.clear();
        m_noInternetAlertIdentity = nullptr;
        m_noInternetAlertShowing = false;
        m_internetErrorDisplayedSinceNetworkLastCameUp = false;
    }
    if (alert)
        alert->dismissWithClickedButtonIndex(0, false);
    if (const auto hooks = SettingsOperationHooks::shared())
        hooks->queueReceiveAndSend();
}

void ErrorHandler::showNoInternetAlert()
{
    auto *alert = new AlertView(localized("Internet Not Available"), localized("no_internet"), this,
                                localized("OK"));
    {
        std::lock_guard lock(m_mutex);
        m_noInternetAlert = alert;
        m_noInternetAlertIdentity = alert;
    }
    QObject::connect(alert, &QObject::destroyed, [this, token = lifetimeToken()](QObject *object) {
        if (!token.expired())
            alertDestroyed(object);
    });
    alert->show();
}

// Clearing the identity here matters for later: when the dismissed alert is finally destroyed,
// alertDestroyed() no longer recognises it and so cannot free a slot that a newer alert has
// reserved.
void ErrorHandler::alertViewDidDismissWithButtonIndex(AlertView *alertView, int /*buttonIndex*/)
{
    std::lock_guard lock(m_mutex);
    if (alertView == m_alertViewIdentity) {
        m_alertView.clear();
        m_alertViewIdentity = nullptr;
        m_errorAlertReserved = false;
    } else if (alertView == m_noInternetAlertIdentity) {
        m_noInternetAlert.clear();
        m_noInternetAlertIdentity = nullptr;
        m_noInternetAlertShowing = false;
    }
}

// An alert that goes without a dismissal (its window closed) must not block the next one.
void ErrorHandler::alertDestroyed(const QObject *alert)
{
    std::lock_guard lock(m_mutex);
    // Qt clears a QPointer before it emits destroyed(), so m_alertView is already null here and
    // only the bare identity can be compared. The pointer is compared, never dereferenced.
    if (alert == m_alertViewIdentity) {
        m_alertViewIdentity = nullptr;
        m_errorAlertReserved = false;
    } else if (alert == m_noInternetAlertIdentity) {
        m_noInternetAlertIdentity = nullptr;
        m_noInternetAlertShowing = false;
    }
}

AlertView *ErrorHandler::alertView() const
{
    std::lock_guard lock(m_mutex);
    return m_alertView.data();
}

AlertView *ErrorHandler::noInternetAlert() const
{
    std::lock_guard lock(m_mutex);
    return m_noInternetAlert.data();
}

bool ErrorHandler::isShowingErrorAlert() const
{
    std::lock_guard lock(m_mutex);
    // Reads the reservation rather than the pointer, so it is true from the decision on, before
    // the alert has been made.
    return m_errorAlertReserved;
}

bool ErrorHandler::isShowingNoInternetAlert() const
{
    std::lock_guard lock(m_mutex);
    return m_noInternetAlertShowing;
}

bool ErrorHandler::internetErrorDisplayedSinceNetworkLastCameUp() const
{
    std::lock_guard lock(m_mutex);
    return m_internetErrorDisplayedSinceNetworkLastCameUp;
}
