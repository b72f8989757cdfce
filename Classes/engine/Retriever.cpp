// The receive operation: its request, its callbacks and account errors. Storing the reply lives
// in RetrieverStore.cpp.
#include "Retriever.h"

#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/LocationParameters.h"
#include "Classes/engine/MessageStore.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/SoundPlayer.h"

#include <QLocale>
#include <QTimeZone>

using namespace Qt::StringLiterals;
const QString Retriever::kGetMessagesMethod = u"get_messages"_s;
const QString Retriever::kDidStartLoadNotification = u"retriever_did_start_load"_s;
const QString Retriever::kDidFinishLoadNotification = u"retriever_did_finish_load"_s;
const QString Retriever::kGotMessagesNotification = u"retriever_got_messages"_s;
const QString Retriever::kMessageCountKey = u"message_count"_s;

// Zero means that no push is waiting. The value is static, so it outlives a single pass, and
// atomic, because the main thread may set it while a pass reads or clears it.
std::atomic<qint64> Retriever::s_initialServerMessageId{0};

namespace {

void postOnMain(const QString &name, const QVariantMap &userInfo = {})
{
    NotificationCenter::defaultCenter().postOnMainThread(name, nullptr, userInfo, false);
}

} // namespace

// The constructor is private and so out of reach of std::make_shared, hence the plain new.
std::shared_ptr<Retriever> Retriever::retriever()
{
    return std::shared_ptr<Retriever>(new Retriever());
}

Retriever::~Retriever() = default;

bool Retriever::addToQueue(bool force)
{
    return addToQueueCountingKind<Retriever>(force);
}

void Retriever::setInitialServerMessageId(qint64 serverMessageId)
{
    ScreenHooks::shared()->openURL(u"tt://header"_s);
    s_initialServerMessageId.store(serverMessageId);
}

qint64 Retriever::initialServerMessageId()
{
    return s_initialServerMessageId.load();
}

void Retriever::main()
{
    retrieveMessages();
}

// Returns without posting a start or finish notification when a credential, the push token or the
// accepted terms are missing, or the user is away. checkAway stands last because it can change the
// settings: an expired away period is cleared only once the other conditions hold.
void Retriever::retrieveMessages()
{
    const Settings &settings = Settings::sharedInstance();
    if (settings.teravoxAuthToken().isEmpty() || settings.teravoxPhoneNumber().isEmpty() ||
        settings.encodedPushNotificationToken().isEmpty() || !settings.tAndCAccepted() ||
        checkAway())
        return;
    // Reset before the request because requestDidFinishLoad sets it through finishPass; the check
    // below then posts a finish with 0 only when no real count was announced.
    m_finishPosted = false;
    performRequest([this]() -> std::unique_ptr<URLRequest> {
        postOnMain(kDidStartLoadNotification);
        auto request = ApiRequest::apiRequestWithMethodName(kGetMessagesMethod, this);
        // Read while the request is being built, so it carries the current mark: with 120 saved,
        // the reply is asked for since "120".
        request->parameters().insert(
            u"since_id"_s, QString::number(Settings::sharedInstance().lastServerMessageId()));
        addLocationParameters(request->parameters());
        request->execute();
        return request;
    });
    // A failed or cancelled load still ends the screens' loading state.
    if (!m_finishPosted)
        finishPass(0);
}

void Retriever::finishPass(int messageCount)
{
    m_finishPosted = true;
    postOnMain(kDidFinishLoadNotification, {{kMessageCountKey, messageCount}});
}

// Has a side effect: once a readable end time has passed, the away flag is cleared in the
// settings. A blank or unparsable end, or a changed duration, leaves the flag as it is.
bool Retriever::checkAway()
{
    Settings &settings = Settings::sharedInstance();
    if (!settings.away())
        return false;
    const QString until = settings.awayUntil().trimmed();
    if (!until.isEmpty() && !settings.awayDurationChanged()) {
        QDateTime end = QLocale::c().toDateTime(until, u"M/d/yyyy HH:mm:ss"_s);
        if (end.isValid()) {
            // The text names no zone, so it parses as local time. Setting the zone keeps the clock
            // digits and only relabels them: "18:00:00" becomes 18:00 UTC wherever the device is.
            end.setTimeZone(QTimeZone::utc());
            if (!checkAwayUntil(end))
                settings.setAway(false);
        }
    }
    return settings.away();
}

// The end moment itself still counts as away.
bool Retriever::checkAwayUntil(const QDateTime &date)
{
    return QDateTime::currentDateTimeUtc() <= date;
}

// Subtracts the system zone's offset on that date, daylight saving included: two hours ahead of
// UTC the offset is 7200, and 14:00 becomes 12:00. Only the clock value moves; the result keeps
// the time spec of `date`.
QDateTime Retriever::convertToUTC(const QDateTime &date)
{
    const int offset = QTimeZone::systemTimeZone().offsetFromUtc(date);
    return date.addSecs(-offset);
}

// With a thread screen on top the in-app sound is used; elsewhere a pending sound file wins over
// the saved one. An empty name plays nothing.
void Retriever::playSound()
{
    const Settings &settings = Settings::sharedInstance();
    QString name;
    if (ScreenHooks::shared()->topScreen().kind == ScreenHooks::TopScreenKind::Thread)
        name = settings.inAppRecvSoundFile();
    else
        name = settings.pendingSoundFile().isEmpty() ? settings.soundFile()
                                                     : settings.pendingSoundFile();
    if (!name.isEmpty())
        SoundPlayer::sharedInstance().playSound(name);
}

// Holds the operation lock while the reply is stored and announced. processMessages zeroes both
// counters first, so a missing response, passed on as an empty map, or a store that cannot be
// opened ends with a finish of 0 and nothing more.
void Retriever::requestDidFinishLoad(URLRequest *request)
{
    std::lock_guard guard(operationLock());
    auto *apiRequest = static_cast<ApiRequest *>(request);
    if (apiRequest->methodName() == kGetMessagesMethod) {
        const XMLResponse *response = apiRequest->xmlResponse();
        processMessages(response ? response->rootObject() : QVariantMap());
        const int count = m_numInboundProcessed + m_numOutboundProcessed;
        finishPass(count);
        if (count > 0) {
            postOnMain(kGotMessagesNotification);
            ReversePhoneLookup::reversePhoneLookup()->addToQueue();
            // A pending push id silences the pass and is cleared here, after processMessages has
            // looked up its thread. Without an id, two inbound messages cause one sound and one
            // vibration, as the settings allow, while outbound messages alone cause neither. A
            // pass that counts nothing keeps the id for a later one.
            if (m_numInboundProcessed > 0 && s_initialServerMessageId.load() == 0) {
                const Settings &settings = Settings::sharedInstance();
                if (settings.playSounds())
                    playSound();
                if (settings.vibrate())
                    SoundPlayer::sharedInstance().playSystemSound(
                        SoundPlayer::kVibrateSystemSoundId);
            } else if (s_initialServerMessageId.load() > 0) {
                s_initialServerMessageId.store(0);
            }
        }
    }
    releaseRequest();
    setShouldKeepRunning(false);
}

// Posts no finish of its own: m_finishPosted stays false, so retrieveMessages posts one with a
// count of 0. A cancelled load takes the same path.
void Retriever::didFailLoadWithError(URLRequest * /*request*/, const NetworkError & /*error*/)
{
    std::lock_guard guard(operationLock());
    releaseRequest();
    setShouldKeepRunning(false);
}

void Retriever::requestDidCancelLoad(URLRequest * /*request*/)
{
    std::lock_guard guard(operationLock());
    releaseRequest();
    setShouldKeepRunning(false);
}

// Codes are matched without regard to case. "inactive" is handled only while no phone number is
// saved, and it resets nothing; an unlisted code answers false and opens no screen.
bool Retriever::handledApiRequestError(ApiRequest * /*request*/, const ApiRequestError &error)
{
    const QString code = error.apiErrorCode().toLower();
    bool handled = false;
    if (code == u"invalid_device_id"_s) {
        showDeviceSwapError();
        resetAccount();
        handled = true;
    } else if (code == u"invalid_auth_token"_s) {
        showInvalidMsg();
        resetAccount();
        handled = true;
    } else if (code == u"inactive"_s) {
        handled = Settings::sharedInstance().teravoxPhoneNumber().trimmed().isEmpty();
    }
    if (handled)
        closeModalAndOpenUrl(u"tt://welcome"_s);
    return handled;
}

void Retriever::showDeviceSwapError()
{
    MainThread::post([] {
        ScreenHooks::shared()->showAlert(Localizer::localizedString(u"Welcome"_s),
                                         Localizer::localizedString(u"new_message_for_switching"_s),
                                         {Localizer::localizedString(u"Ok"_s)});
    });
}

void Retriever::showInvalidMsg()
{
    MainThread::post([] {
        ScreenHooks::shared()->showAlert(
            Localizer::localizedString(u"oops"_s),
            Localizer::localizedString(
                u"Your account is no longer valid.  You will now be asked to register again"_s),
            {Localizer::localizedString(u"Ok"_s)});
    });
}

// Clearing the number and token first makes later passes stop at the top of retrieveMessages. A
// store failure is reported, but the inbox is still unloaded and the screens still closed.
void Retriever::resetAccount()
{
    Settings &settings = Settings::sharedInstance();
    settings.setTeravoxPhoneNumber(QString());
    settings.setTeravoxAuthToken(QString());
    settings.setPrevTeravoxPhoneNumber(QString());
    // Other connections may be open on the file, so it is emptied in place rather than unlinked;
    // matching is stopped first so that it writes nothing into the emptied store.
    ReversePhoneLookup::cancelAll();
    {
        // The enclosing block ends the connection and the write lock before the inbox is unloaded.
        // On failure both are released before reporting, which works because `emptied` keeps the
        // error after the connection closes.
        auto lock = MessageStore::writeLock();
        SqliteConnection connection = SqliteConnection::open();
        const StoreResult<> emptied = connection.isOpen()
                                          ? MessageStore(connection.handle()).deleteAllRows()
                                          : StoreResult<>(StoreError::couldNotOpen(connection));
        if (!emptied) {
            connection.close();
            lock.unlock();
            EngineHooks::reportSqliteError(emptied.error().code, emptied.error().message);
        }
    }
    RetrieverHooks::shared()->unloadInbox();
    // A thread left open would go on showing, and sending into, threads that no longer exist.
    MainThread::post([] { RetrieverHooks::shared()->closeScreensOfResetAccount(); });
}

void Retriever::closeModalAndOpenUrl(const QString &url)
{
    // One posted block holds both steps, so the modal is closed before the URL opens. The URL is
    // captured by value because the block may run after the caller has returned.
    MainThread::post([url] {
        RetrieverHooks::shared()->closeModalBeforeOpeningWelcome();
        ScreenHooks::shared()->openURL(url);
    });
}

void Retriever::openUrl(const QString &url)
{
    MainThread::post([url] { ScreenHooks::shared()->openURL(url); });
}
