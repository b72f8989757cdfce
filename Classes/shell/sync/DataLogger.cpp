#include "DataLogger.h"

#include "SettingsUpdater.h"
#include "UserDataText.h"

#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"

using namespace Qt::StringLiterals;

const QString DataLogger::kLogDataMethod = u"log_data"_s;

std::shared_ptr<DataLogger> DataLogger::dataLogger()
{
    return std::shared_ptr<DataLogger>(new DataLogger());
}

bool DataLogger::addToQueue(bool force)
{
    return addToQueueCountingKind<DataLogger>(force);
}

void DataLogger::main()
{
    sendLogDataToServer();
}

QVariantMap DataLogger::buildParameters()
{
    Settings &settings = Settings::sharedInstance();
    QVariantMap parameters;
    parameters.insert(u"qz_data"_s, UserDataText::qzData());
    if (settings.teravoxAuthToken().isEmpty())
        return parameters;
    if (!settings.email().isEmpty())
        parameters.insert(u"email_address"_s, settings.email());
    // The flag belongs to the settings upload, which clears it once the server has it.
    parameters.insert(u"user_data"_s, UserDataText::userData(settings.pendingTAndCReaccepted()
                                                                 ? UserDataText::Form::LogReaccepted
                                                                 : UserDataText::Form::Log,
                                                             QDate::currentDate()));
    return parameters;
}

void DataLogger::sendLogDataToServer()
{
    std::lock_guard guard(operationLock());
    const QVariantMap parameters = buildParameters();
    m_replyHadError = false;
    performRequest([this, &parameters]() -> std::unique_ptr<URLRequest> {
        auto request = ApiRequest::apiRequestWithMethodName(kLogDataMethod, this);
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
            request->parameters().insert(it.key(), it.value());
        request->execute();
        return request;
    });
}

void DataLogger::endWait()
{
    releaseRequest();
    setShouldKeepRunning(false);
}

bool DataLogger::handledApiRequestError(ApiRequest * /*request*/, const ApiRequestError &error)
{
    std::lock_guard guard(operationLock());
    m_replyHadError = true;
    SettingsUpdater::applyApiError(error.apiErrorCode());
    return false;
}

void DataLogger::requestDidFinishLoad(URLRequest *request)
{
    std::lock_guard guard(operationLock());
    auto *apiRequest = static_cast<ApiRequest *>(request);
    const XMLResponse *response = apiRequest->xmlResponse();
    if (response && !m_replyHadError)
        SettingsUpdater::applyConfirmations(response->rootObject(), false);
    endWait();
}

void DataLogger::didFailLoadWithError(URLRequest * /*request*/, const NetworkError & /*error*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}

void DataLogger::requestDidCancelLoad(URLRequest * /*request*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}
