// The application delegate's push token, pushed payloads and outside links.

#include "AppDelegate.h"
#include "CustomUrlMap.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/Retriever.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/errors/KolvoError.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/screens/KolvoController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/DataLogger.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Localizer.h"
#include "platform/services/PushNotificationService.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/Navigator.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// Longest pushed alert text shown, and longest value written to the log.
constexpr qsizetype kMaxAlertLength = 2000;
constexpr qsizetype kMaxLoggedValueLength = 200;

// Tests the stored type, not whether a conversion would work: a payload value held as the number
// 42 is not text, so parseDecimal refuses it as well.
bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool isDictionary(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// Gives an invalid QVariant when "aps" is absent or is not a dictionary. That value fails both
// isText and isDictionary, so callers need no separate check for a missing alert.
QVariant alertOf(const QVariantMap &payload)
{
    const QVariant aps = payload.value(u"aps"_s);
    return isDictionary(aps) ? aps.toMap().value(u"alert"_s) : QVariant();
}

bool asksForContactsUpload(const QVariant &alert)
{
    if (!isDictionary(alert))
        return false;
    const QVariant key = alert.toMap().value(u"loc-key"_s);
    return isText(key) && key.toString() == u"upload_contacts"_s;
}

// Redaction goes by key and comes before the type test, so a dictionary stored under a secret key
// is replaced whole and not descended into. describePayload starts the recursion with a null key,
// which matches none of the secret ones.
QVariant describeValue(const QString &key, const QVariant &value)
{
    // The tokens are secrets; "loc-args" name the sender (a phone number), which the log does
    // not keep.
    if (key == u"auth_token"_s || key == u"public_token"_s || key == u"loc-args"_s)
        return u"<redacted>"_s;
    if (isDictionary(value)) {
        QVariantMap described;
        const QVariantMap map = value.toMap();
        // Each nested entry is judged by its own key, so a token is redacted at whatever depth of
        // dictionaries it lies.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            described.insert(it.key(), describeValue(it.key(), it.value()));
        return described;
    }
    // A text of 250 characters is logged as its first 200 plus "...", while one of exactly 200
    // stays whole. Shorter values are returned as the original variant, so a number keeps its type
    // in the log.
    const QString text = value.toString();
    if (text.size() > kMaxLoggedValueLength)
        return QString(text.left(kMaxLoggedValueLength) + u"..."_s);
    return value;
}

} // namespace

QString AppDelegate::encodePushToken(const QByteArray &token)
{
    // Starts from an empty literal because a default QString would be null, and
    // pushTokenRequestTimedOut takes a null token to mean that no answer came.
    QString encoded = u""_s;
    // The cast through unsigned char prevents sign extension: where char is signed, byte 0xAB
    // would otherwise print as FFFFFFAB. Bytes 0x0A 0xFF give "0AFF".
    for (const char byte : token)
        encoded += QString::asprintf("%02X", unsigned(static_cast<unsigned char>(byte)));
    return encoded;
}

QString AppDelegate::describePayload(const QVariantMap &payload)
{
    QString text;
    QDebug(&text).nospace() << describeValue(QString(), payload).toMap();
    return text;
}

std::optional<qint64> AppDelegate::parseDecimal(const QVariant &value)
{
    if (!isText(value))
        return std::nullopt;
    const QString text = value.toString();
    // Twenty characters is the length of the smallest qint64, -9223372036854775808. A positive
    // number of twenty digits passes this test, but toLongLong then reports the overflow.
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A minus counts as a sign only in first place and with something after it: "-5" passes,
        // "-" and "5-" do not. The loop is stricter than toLongLong, which would also take "+5" or
        // surrounding spaces.
        const bool sign = i == 0 && text.at(i) == u'-' && text.size() > 1;
        if (!sign && !(text.at(i) >= u'0' && text.at(i) <= u'9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// Runs for the first request and again after each timeout, so the run count rises with every
// attempt, not once per launch.
void AppDelegate::requestPushNotificationToken()
{
    Settings &settings = Settings::sharedInstance();
    settings.setRunCount(settings.runCount() + 1);
    if (m_pushService)
        m_pushService->registerForRemoteNotifications(kRemoteNotificationTypeMask);
    // Dropping the earlier timer keeps a single timeout pending when a request is repeated before
    // the last one was answered.
    m_pushTokenTimeout.cancel();
    m_pushTokenTimeout = Scheduler::shared().performAfterDelay(
        kPushTokenRequestTimeout, this, u"pushTokenRequestTimedOut"_s,
        [this] { pushTokenRequestTimedOut(); });
}

void AppDelegate::pushTokenRequestTimedOut()
{
    Settings &settings = Settings::sharedInstance();
    // A token stored in the meantime ends the cycle here: no alert, no log entry and no new
    // request.
    if (!settings.encodedPushNotificationToken().isNull())
        return;
    // One alert at a time: a user away from the device finds one, not one per cycle.
    if (!m_pushTimeoutAlert || !AlertView::visibleAlerts().contains(m_pushTimeoutAlert.data())) {
        const QString message = KolvoAdditions::stringByReplacingiDevice(
            Localizer::localizedFormat(u"apns_token_request_timedout"_s, {settings.clientName()}));
        m_pushTimeoutAlert = new AlertView(Localizer::localizedString(u"oops"_s), message, nullptr,
                                           Localizer::localizedString(u"OK"_s));
        m_pushTimeoutAlert->show();
    }
    settings.setLastAction(u"requestPushNotificationToken"_s);
    settings.setLastQZError(u"TIMEOUT"_s);
    DataLogger::dataLogger()->addToQueue();
    // Asks again and so arms the next timeout. The cycle repeats every 30 seconds until a token is
    // stored or a registration failure cancels the timer.
    requestPushNotificationToken();
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token)
{
    m_pushTokenTimeout.cancel();
    Scheduler::shared().cancelPreviousPerformRequests(this, u"pushTokenRequestTimedOut"_s);
    const QString encoded = encodePushToken(token);
    // The token must be stored before the gate is evaluated below, since without one the gate
    // answers 1 and would only request a token again.
    Settings::sharedInstance().setEncodedPushNotificationToken(encoded);
    ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey, encoded);
    ChatServiceManager::sharedInstance().reconnectAll();
    if (m_uploadContactsRequested) {
        // Cleared before the screen opens, so a later registration takes the ordinary gate path
        // and does not open the upload screen a second time.
        m_uploadContactsRequested = false;
        openUploadContacts();
    } else {
        executeStartupStep(evaluateStartupState());
    }
}

void AppDelegate::openUploadContacts()
{
    // The screen a launch push asked for comes first; once it closes the gate decides (it may
    // still have to pair the device).
    ViewController *screen = Navigator::sharedInstance().openURL(u"tt://uploadContacts"_s);
    m_uploadScreen = screen;
    // With no screen there is nothing whose closing could run the gate, so it runs at once;
    // otherwise start-up would stall here.
    if (!screen) {
        executeStartupStep(evaluateStartupState());
        return;
    }
    // Both this handler and the uploader's callback below may fire for one screen. Whichever
    // completes start-up first makes the other do nothing. Passing this as context drops the
    // connection when the delegate is destroyed.
    connect(screen, &QObject::destroyed, this, [this] {
        if (!m_startupComplete)
            executeStartupStep(evaluateStartupState());
    });
    // The upload's confirmation opens the launcher over it rather than closing it: its work
    // done, the gate decides as when it closes.
    m_components->whenContactUploaderDone(screen, [this] {
        if (!m_startupComplete)
            executeStartupStep(evaluateStartupState());
    });
}

// Unlike a timeout, a failure ends the cycle: the timer is cancelled and nothing here asks again
// or runs the gate. The user sees a localized message, while the platform's own description goes
// into the settings as the last error.
void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const QString &errorDescription)
{
    m_pushTokenTimeout.cancel();
    Scheduler::shared().cancelPreviousPerformRequests(this, u"pushTokenRequestTimedOut"_s);
    Settings &settings = Settings::sharedInstance();
    ErrorHandler::sharedInstance().showErrorWithNSError(
        0, KolvoError(0, Localizer::localizedFormat(u"apns_token_request_failed"_s,
                                                    {settings.clientName()})));
    settings.setLastAction(u"requestPushNotificationToken"_s);
    settings.setLastQZError(errorDescription);
    DataLogger::dataLogger()->addToQueue();
}

void AppDelegate::readLaunchPayload(const QVariantMap &payload)
{
    if (payload.isEmpty())
        return;
    // A missing, malformed or zero id leaves m_initialServerMessageId at 0, which thus stands for
    // no message.
    if (const auto id = parseDecimal(payload.value(u"svr_msg_id"_s)); id && *id != 0) {
        // Only stored here: the inbox it opens exists once the window and the map do.
        m_initialServerMessageId = *id;
    }
    // Only noted here; didRegisterForRemoteNotificationsWithDeviceToken acts on the flag once the
    // push token has arrived.
    if (asksForContactsUpload(alertOf(payload)))
        m_uploadContactsRequested = true;
}

// The first matching case takes the payload: the push reliability screen when it is on top, then a
// text alert, then a dictionary alert. Service keys are looked at only when the alert is neither
// text nor dictionary, so a push carrying both has its service keys ignored.
void AppDelegate::didReceiveRemoteNotification(const QVariantMap &payload)
{
    qInfo().noquote() << "Notification data:" << describePayload(payload);

    ViewController *top = Navigator::sharedInstance().topViewController();
    if (isKindOf(top, m_components->screenClasses().pushReliabilityScreen())) {
        m_components->pushReliabilityProcessMessage(top, payload);
        return;
    }
    const QVariant alert = alertOf(payload);
    if (isText(alert)) {
        showSimpleAlert(Localizer::localizedFormat(u"Push Message"_s,
                                                   {Settings::sharedInstance().clientName()}),
                        alert.toString().left(kMaxAlertLength),
                        Localizer::localizedString(u"Cancel"_s));
        return;
    }
    if (isDictionary(alert)) {
        const QVariant messageId = payload.value(u"svr_msg_id"_s);
        if (isText(messageId)) {
            Settings::sharedInstance().setAway(false);
            const auto id = parseDecimal(messageId);
            // The message becomes the initial one only around a wake-up, when the push may be what
            // brought the user here. It is set before the retriever is queued. A malformed id
            // skips just this step, and the receive pass still runs.
            if (justWokeUp() && id && *id != 0)
                Retriever::setInitialServerMessageId(*id);
            Retriever::retriever()->addToQueue();
        } else if (asksForContactsUpload(alert) && top &&
                   !isKindOf(top, m_components->screenClasses().contactUploaderScreen())) {
            openUrl(u"tt://uploadContacts"_s);
        }
        return;
    }
    handleServicePush(payload);
}

void AppDelegate::pushConnectionRestored()
{
    // Before start-up the gate's own first pass fetches everything.
    if (!m_startupComplete || evaluateStartupState() != 0)
        return;
    Retriever::retriever()->addToQueue();
}

void AppDelegate::handleServicePush(const QVariantMap &payload)
{
    ChatServiceManager &manager = ChatServiceManager::sharedInstance();
    if (payload.contains(u"connection_status"_s)) {
        // A missing or malformed id must not fall back to the built-in service (id 0).
        const auto serviceId = parseDecimal(payload.value(u"service_id"_s));
        // The range is checked before narrowing to int, since 4294967296 would otherwise wrap to 0
        // and address the built-in service.
        if (!serviceId || *serviceId < INT_MIN || *serviceId > INT_MAX)
            return;
        const auto service = manager.chatServiceByServiceId(int(*serviceId));
        if (!service)
            return;
        // The comparison ignores case, so "Connected" counts. Every other value, an empty one
        // included, is handled as a failure.
        const QString status = payload.value(u"connection_status"_s).toString();
        if (status.toLower() == u"connected"_s) {
            service->setIsReady(true);
            service->setIsConnecting(false);
            service->setIsDisabled(false);
        } else if (*serviceId != 0) {
            // Read before the removal because the alert shown afterwards names the service.
            const QString name = service->name();
            manager.removeChatService(service);
            showSimpleAlert(Localizer::localizedString(u"Invalid Password"_s),
                            Localizer::localizedFormat(u"service_failure"_s, {name}), u"Ok"_s);
        } else {
            qWarning() << "AppDelegate: ignored a failure push for the built-in service";
        }
        return;
    }
    if (payload.contains(u"roster_changed"_s)) {
        // Here the value of "roster_changed" is itself the service id. Id 0 is passed over, as are
        // ids outside int and ids with no service.
        const auto serviceId = parseDecimal(payload.value(u"roster_changed"_s));
        if (serviceId && *serviceId != 0 && *serviceId >= INT_MIN && *serviceId <= INT_MAX) {
            if (const auto service = manager.chatServiceByServiceId(int(*serviceId)))
                service->getRosterChanges();
        }
        return;
    }
    if (payload.contains(u"auth_token"_s) && payload.contains(u"public_token"_s)) {
        // The tokens are handed on only while a welcome screen is the modal screen; at other times
        // the push has no effect.
        KolvoController *modal = currentModalKolvoController();
        if (isKindOf(modal, m_components->screenClasses().welcomeScreen()))
            m_components->welcomeDidGetAuthToken(modal, payload.value(u"auth_token"_s).toString(),
                                                 payload.value(u"public_token"_s).toString());
    }
}

// False is returned only for an empty address. True means the link was dealt with, which includes
// being dropped or kept for later.
bool AppDelegate::handleOpenURL(const QUrl &url)
{
    if (url.isEmpty())
        return false;
    // Comes before every other test, so the reporter also gets links that are dropped or postponed
    // below.
    reportConversionOpenURL(url);
    if (Settings::sharedInstance().teravoxPhoneNumber().isEmpty())
        return true;
    const QString target = CustomUrlMap::mapCustomUrl(url);
    if (target.isNull())
        return true;
    // Until the device is ready (push token, auth token, terms) an outside link must not close
    // the screen that asks for them; the last one given opens once start-up has run. A link
    // given with the program's start arrives before the push token, so this is the common case.
    if (evaluateStartupState() != 0) {
        m_pendingLink = target;
        return true;
    }
    // A modal screen that refuses to close makes the link drop; it is not kept as pending.
    if (!closeModalKolvoControllerBeforeOpeningWelcomeController())
        return true;
    // Queued so that the link opens on a later turn of the event loop, after this call has
    // returned. The target is captured by value because the local is gone by then.
    QMetaObject::invokeMethod(
        this, [this, target] { openUrl(target); }, Qt::QueuedConnection);
    return true;
}
