#include "SettingsUpdater.h"

#include "UserDataText.h"

#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/SettingsStore.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/app/Application.h"

#include <QDebug>

using namespace Qt::StringLiterals;

const QString SettingsUpdater::kUpdateSettingsMethod = u"update_settings"_s;

std::atomic<int> SettingsUpdater::s_lastUnreadMessageCount{0};

std::shared_ptr<SettingsUpdater> SettingsUpdater::settingsUpdaterWithDb(sqlite3 *db)
{
    std::shared_ptr<SettingsUpdater> updater(new SettingsUpdater());
    updater->m_db = db;
    if (db) {
        updater->m_unreadMessageCount = updater->getUnreadMessageCountWithDb(db);
        setBadge(updater->m_unreadMessageCount);
    }
    return updater;
}

bool SettingsUpdater::addToQueue(bool force)
{
    return addToQueueCountingKind<SettingsUpdater>(force);
}

void SettingsUpdater::main()
{
    updateSettingsWithDb(m_db);
}

void SettingsUpdater::setBadge(int count)
{
    MainThread::post(
        [count] { Application::sharedInstance().setApplicationIconBadgeNumber(count); });
}

int SettingsUpdater::getUnreadMessageCountWithDb(sqlite3 *db)
{
    std::lock_guard guard(operationLock());
    SqliteConnection connection = SqliteConnection::borrowOrOpen(db);
    const StoreResult<int> count = connection.isOpen()
                                       ? SettingsStore(connection.handle()).unreadMessageCount()
                                       : StoreResult<int>(StoreError::couldNotOpen(connection));
    if (count) {
        s_lastUnreadMessageCount = *count;
        return *count;
    }
    // An unknown count is not "no unread messages": the badge and the upload keep the last one.
    qWarning() << "SettingsUpdater: cannot count the unread messages:" << count.error().message;
    return s_lastUnreadMessageCount.load();
}

QVariantMap SettingsUpdater::buildParameters()
{
    Settings &settings = Settings::sharedInstance();
    QVariantMap parameters;
    parameters.insert(u"unread_message_count"_s, QString::number(m_unreadMessageCount));

    const QString sound =
        !settings.pendingSoundFile().isEmpty() ? settings.pendingSoundFile() : settings.soundFile();
    if (!sound.isEmpty())
        parameters.insert(u"sound"_s, sound);
    if (!settings.pendingEmail().isEmpty())
        parameters.insert(u"email_address"_s, settings.pendingEmail());
    if (!settings.distanceUnitOfMeasure().isEmpty())
        parameters.insert(u"preferred_unit"_s, settings.distanceUnitOfMeasure());

    m_sentDurationChange = false;
    if (settings.away()) {
        parameters.insert(u"is_away"_s, u"1"_s);
        if (!settings.awayDuration().isEmpty() && settings.awayDurationChanged()) {
            parameters.insert(u"away_duration"_s, settings.awayDuration());
            m_sentDurationChange = true;
        }
        if (!settings.awayMessageText().isEmpty())
            parameters.insert(u"away_message"_s, settings.awayMessageText());
        if (!settings.awayMessageKey().isEmpty())
            parameters.insert(u"away_message_key"_s, settings.awayMessageKey());
    } else {
        parameters.insert(u"is_away"_s, u"0"_s);
    }

    // A pending signature goes out even when it is empty (the user cleared it), so that the
    // server drops its copy and its echo can confirm the change.
    const bool signaturePending = settings.hasPendingSignature();
    const QString signature = signaturePending ? settings.pendingSignature() : settings.signature();
    if (signaturePending || !signature.isEmpty())
        parameters.insert(u"signature"_s, signature);
    parameters.insert(u"play_sounds"_s, settings.playSounds() ? u"1"_s : u"0"_s);
    if (m_applicationExiting)
        parameters.insert(u"client_exiting"_s, u"1"_s);
    if (!m_applicationBackgrounding)
        parameters.insert(u"preview_mode"_s, settings.previewMode() ? u"1"_s : u"0"_s);

    m_sentReaccepted = settings.pendingTAndCReaccepted();
    parameters.insert(u"user_data"_s,
                      UserDataText::userData(m_sentReaccepted
                                                 ? UserDataText::Form::SettingsUploadReaccepted
                                                 : UserDataText::Form::SettingsUpload,
                                             QDate::currentDate()));
    return parameters;
}

void SettingsUpdater::updateSettingsWithDb(sqlite3 *db)
{
    std::lock_guard guard(operationLock());
    if (!db)
        m_unreadMessageCount = getUnreadMessageCountWithDb(nullptr);
    setBadge(m_unreadMessageCount);

    const QVariantMap defaults = ApiRequest::defaultParameters();
    if (defaults.value(Settings::kPushNotificationTokenKey).toString().isEmpty() ||
        defaults.value(Settings::kTeravoxPhoneNumberKey).toString().isEmpty())
        return;

    const QVariantMap parameters = buildParameters();
    // The usage events go with each settings upload; silent while tracking is off.
    InAppTrackingController::sharedInstance().uploadTrackingData();
    m_replyHadError = false;
    performRequest([this, &parameters]() -> std::unique_ptr<URLRequest> {
        auto request = ApiRequest::apiRequestWithMethodName(kUpdateSettingsMethod, this);
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
            request->parameters().insert(it.key(), it.value());
        request->execute();
        return request;
    });
}

void SettingsUpdater::applyConfirmations(const QVariantMap &rootObject, bool emptySignatureClears)
{
    Settings &settings = Settings::sharedInstance();
    const QString sound = AppXMLResponse::textForKey(rootObject, u"sound"_s);
    if (!sound.isEmpty()) {
        settings.setSoundFile(sound);
        if (sound.compare(settings.pendingSoundFile(), Qt::CaseInsensitive) == 0)
            settings.setPendingSoundFile(QString());
    }

    if (rootObject.contains(u"signature"_s)) {
        const QString signature = AppXMLResponse::textForKey(rootObject, u"signature"_s);
        if (!signature.isEmpty()) {
            settings.setSignature(signature);
            if (signature.compare(settings.pendingSignature(), Qt::CaseInsensitive) == 0)
                settings.setPendingSignature(QString());
        } else if (emptySignatureClears) {
            settings.setPendingSignature(QString());
            settings.setSignature(QString());
        }
    }

    const QString email = AppXMLResponse::textForKey(rootObject, u"email_address"_s);
    if (!email.isEmpty()) {
        settings.setEmail(email);
        if (email.compare(settings.pendingEmail(), Qt::CaseInsensitive) == 0)
            settings.setPendingEmail(QString());
    }
}

void SettingsUpdater::applyApiError(const QString &apiErrorCode)
{
    if (apiErrorCode.toLower() == u"email_exists"_s)
        Settings::sharedInstance().setPendingEmail(QString());
}

void SettingsUpdater::endWait()
{
    releaseRequest();
    setShouldKeepRunning(false);
}

bool SettingsUpdater::handledApiRequestError(ApiRequest * /*request*/, const ApiRequestError &error)
{
    std::lock_guard guard(operationLock());
    m_replyHadError = true;
    applyApiError(error.apiErrorCode());
    // The user still sees why the change did not go through.
    return false;
}

void SettingsUpdater::requestDidFinishLoad(URLRequest *request)
{
    std::lock_guard guard(operationLock());
    auto *apiRequest = static_cast<ApiRequest *>(request);
    const XMLResponse *response = apiRequest->xmlResponse();
    const QVariantMap root = response ? response->rootObject() : QVariantMap();
    // A reply that is not XML, is empty or carries an error confirms nothing.
    if (!m_replyHadError && !root.isEmpty()) {
        applyConfirmations(root, true);
        Settings &settings = Settings::sharedInstance();
        const QString awayUntil = AppXMLResponse::textForKey(root, u"away_until"_s);
        if (!awayUntil.isEmpty())
            settings.setAwayUntil(awayUntil);
        if (m_sentReaccepted)
            settings.setPendingTAndCReaccepted(false);
        if (m_sentDurationChange)
            settings.setAwayDurationChanged(false);
    }
    endWait();
}

void SettingsUpdater::didFailLoadWithError(URLRequest * /*request*/, const NetworkError & /*error*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}

void SettingsUpdater::requestDidCancelLoad(URLRequest * /*request*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}
