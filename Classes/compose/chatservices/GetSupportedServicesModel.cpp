/*
 * Sends one request and keeps the root of its reply, which serviceElements() turns into flat text
 * dictionaries on demand. The request's callbacks drive the state: handledApiRequestError() stores
 * a server error, and requestDidFinishLoad() then reads it to choose between failure and success,
 * so the error has to arrive first. Each ending clears m_loading, which lets load() run again.
 */
#include "GetSupportedServicesModel.h"

#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "platform/foundation/Localizer.h"
#include "platform/net/NetworkError.h"

const QString GetSupportedServicesModel::kMethodName = QStringLiteral("get_supported_services");

GetSupportedServicesModel::GetSupportedServicesModel() = default;

GetSupportedServicesModel::~GetSupportedServicesModel() = default;

void GetSupportedServicesModel::load(bool)
{
    if (m_loading)
        return;
    m_loading = true;
    // A text left from an earlier load would make requestDidFinishLoad() treat a good reply as a
    // failure.
    m_serverError.clear();
    m_requests.collectFinished();
    m_requests.send(ApiRequest::apiRequestWithMethodName(kMethodName, this));
}

void GetSupportedServicesModel::cancel()
{
    m_requests.cancelAll();
}

QList<QVariantMap> GetSupportedServicesModel::serviceElements() const
{
    const QVariant value = m_root.value(QStringLiteral("service"));
    QVariantList elements;
    // Several elements come as a list and a single one as a map. Anything else, such as a reply
    // without services, gives an empty result.
    if (value.typeId() == QMetaType::QVariantList)
        elements = value.toList();
    else if (value.typeId() == QMetaType::QVariantMap)
        elements.append(value);
    QList<QVariantMap> services;
    for (const QVariant &element : elements) {
        const QVariantMap map = element.toMap();
        QVariantMap service;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.key() == XMLResponse::kTextKey)
                continue;
            const QString text = AppXMLResponse::textForKey(map, it.key());
            // A null text leaves the key out, while an empty one is kept as an empty value.
            if (!text.isNull())
                service.insert(it.key(), text);
        }
        services.append(service);
    }
    return services;
}

void GetSupportedServicesModel::requestDidStartLoad(URLRequest *)
{
    didStartLoad();
}

bool GetSupportedServicesModel::handledApiRequestError(ApiRequest *, const ApiRequestError &error)
{
    m_serverError = error.apiErrorCode();
    if (m_serverError.isEmpty())
        m_serverError = Localizer::localizedString(QStringLiteral("The server refused"));
    return true;
}

void GetSupportedServicesModel::requestDidFinishLoad(URLRequest *request)
{
    if (!m_serverError.isEmpty()) {
        fail(m_serverError);
        return;
    }
    const XMLResponse *reply = static_cast<ApiRequest *>(request)->xmlResponse();
    // A reply without XML still counts as loaded, with an empty root.
    m_root = reply ? reply->rootObject() : QVariantMap();
    m_loading = false;
    m_loaded = true;
    didFinishLoad();
}

void GetSupportedServicesModel::didFailLoadWithError(URLRequest *, const NetworkError &error)
{
    fail(error.localizedDescription);
}

void GetSupportedServicesModel::requestDidCancelLoad(URLRequest *)
{
    m_loading = false;
    didCancelLoad();
}

void GetSupportedServicesModel::fail(const QString &message)
{
    m_loading = false;
    m_loaded = false;
    // The override in this class hides the base's one-argument notification, so the call has to
    // name Model. m_root keeps the last good reply.
    Model::didFailLoadWithError(
        message.isEmpty() ? Localizer::localizedString(QStringLiteral("Unknown Error")) : message);
}
