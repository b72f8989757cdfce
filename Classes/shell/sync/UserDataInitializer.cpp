/*
 * Runs one "get_user_data" request and copies the reply's values into the shared Settings. The run
 * sends nothing until the default parameters carry the auth token, the phone number and the push
 * token. The operation is the request's delegate: a finished load hands the reply root to
 * processResults, and finish, failure and cancel all end in endWait. Starting the request and
 * handling its outcome both take the operation lock.
 */
#include "UserDataInitializer.h"

#include "UserDataText.h"

#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

const QString UserDataInitializer::kGetUserDataMethod = u"get_user_data"_s;

namespace {

// Three outcomes: true, false, or nothing for other text, so that a missing element is not
// mistaken for "false".
std::optional<bool> trueOrFalse(const QString &text)
{
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

} // namespace

std::shared_ptr<UserDataInitializer> UserDataInitializer::userDataInitializer()
{
    return std::shared_ptr<UserDataInitializer>(new UserDataInitializer());
}

bool UserDataInitializer::addToQueue(bool force)
{
    return addToQueueCountingKind<UserDataInitializer>(force);
}

void UserDataInitializer::main()
{
    initializeUserDataFromServer();
}

void UserDataInitializer::initializeUserDataFromServer()
{
    // One empty value among the three ends the run quietly: no request is made and no setting
    // changes.
    const QVariantMap defaults = ApiRequest::defaultParameters();
    for (const QString &key : {Settings::kTeravoxAuthTokenKey, Settings::kTeravoxPhoneNumberKey,
                               Settings::kPushNotificationTokenKey}) {
        if (defaults.value(key).toString().isEmpty())
            return;
    }
    std::lock_guard guard(operationLock());
    performRequest([this]() -> std::unique_ptr<URLRequest> {
        auto request = ApiRequest::apiRequestWithMethodName(kGetUserDataMethod, this);
        request->execute();
        return request;
    });
}

void UserDataInitializer::processResults(const QVariantMap &rootObject)
{
    Settings &settings = Settings::sharedInstance();
    using Setter = void (Settings::*)(const QString &);
    // Texts stored exactly as received. A value that needs parsing or checking, such as the flags
    // and the birth date below, does not belong in this table.
    static const std::pair<const char *, Setter> kTexts[] = {
        {"first_name", &Settings::setFirstName},
        {"last_name", &Settings::setLastName},
        {"gender", &Settings::setGender},
        {"country", &Settings::setCountry},
        {"zip_code", &Settings::setZipcode},
        {"preferred_unit", &Settings::setDistanceUnitOfMeasure},
        {"away_message_key", &Settings::setAwayMessageKey},
        {"away_message_text", &Settings::setAwayMessageText},
        {"away_duration", &Settings::setAwayDuration},
        {"away_until", &Settings::setAwayUntil},
        {"email_address", &Settings::setEmail},
    };
    for (const auto &[name, setter] : kTexts) {
        const QString value = AppXMLResponse::textForKey(rootObject, QString::fromLatin1(name));
        // An empty text leaves the stored value alone, so a reply cannot clear a setting through
        // this loop.
        if (!value.isEmpty())
            (settings.*setter)(value);
    }

    if (auto preview = trueOrFalse(AppXMLResponse::textForKey(rootObject, u"preview_mode"_s)))
        settings.setPreviewMode(*preview);
    if (auto away = trueOrFalse(AppXMLResponse::textForKey(rootObject, u"is_away"_s)))
        settings.setAway(*away);

    // Brought to one form before it is stored: "3/7/1985" becomes "03/07/1985", and an unreadable
    // date keeps the old one.
    const QString birthdate =
        UserDataText::normalizedBirthdate(AppXMLResponse::textForKey(rootObject, u"birth_date"_s));
    if (!birthdate.isEmpty())
        settings.setBirthdate(birthdate);
}

void UserDataInitializer::endWait()
{
    releaseRequest();
    setShouldKeepRunning(false);
}

void UserDataInitializer::requestDidFinishLoad(URLRequest *request)
{
    std::lock_guard guard(operationLock());
    // The cast holds because initializeUserDataFromServer gives this delegate only to an
    // ApiRequest.
    auto *apiRequest = static_cast<ApiRequest *>(request);
    // A reply with an error element carries no profile.
    if (const XMLResponse *response = apiRequest->xmlResponse();
        response && !ApiRequestError::apiRequestErrorWithApiRequest(apiRequest))
        processResults(response->rootObject());
    // Reached for error replies and missing responses too; otherwise the operation would be left
    // waiting.
    endWait();
}

void UserDataInitializer::didFailLoadWithError(URLRequest * /*request*/,
                                               const NetworkError & /*error*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}

void UserDataInitializer::requestDidCancelLoad(URLRequest * /*request*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}
