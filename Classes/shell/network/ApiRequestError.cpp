/*
 * Turns the "error" element of a reply into a KolvoError whose details travel in the user info.
 * The factory function reads the reply tree and returns nothing when it finds no usable element;
 * otherwise the constructor has errorUserInfo() fill the map. The text accessors read from that
 * map, so they match what other holders of the user info see.
 */
#include "ApiRequestError.h"

#include "ApiRequest.h"
#include "AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"

const QString ApiRequestError::kApiErrorCodeKey = QStringLiteral("api_error_code");
const QString ApiRequestError::kUrlKey = QStringLiteral("url");
const QString ApiRequestError::kApiRequestKey = QStringLiteral("api_request");
const QString ApiRequestError::kMethodNameKey = QStringLiteral("method_name");

namespace {

QVariantMap errorUserInfo(ApiRequest *request, const QString &methodName, const QString &message,
                          const QString &errorId, const QString &url)
{
    QVariantMap userInfo;
    // Stored as a bare address, which neither owns the request nor keeps it alive.
    userInfo.insert(ApiRequestError::kApiRequestKey,
                    QVariant::fromValue(static_cast<void *>(request)));
    // An empty message counts as missing: message "" with id "12" gives the description "12". With
    // neither, the key is left out.
    if (!message.isEmpty())
        userInfo.insert(KolvoError::kLocalizedDescriptionKey, message);
    else if (!errorId.isNull())
        userInfo.insert(KolvoError::kLocalizedDescriptionKey, errorId);
    if (!errorId.isNull())
        userInfo.insert(ApiRequestError::kApiErrorCodeKey, errorId);
    if (!url.isNull())
        userInfo.insert(ApiRequestError::kUrlKey, url);
    userInfo.insert(ApiRequestError::kMethodNameKey, methodName);
    return userInfo;
}

} // namespace

ApiRequestError::ApiRequestError(ApiRequest *request, const QString &methodName,
                                 const QString &message, const QString &errorId, const QString &url)
    : KolvoError(Settings::sharedInstance().clientName(), 0,
                 errorUserInfo(request, methodName, message, errorId, url)),
      m_apiRequest(request)
{}

std::optional<ApiRequestError> ApiRequestError::apiRequestErrorWithApiRequest(ApiRequest *request)
{
    if (!request)
        return std::nullopt;
    const XMLResponse *response = request->xmlResponse();
    if (!response)
        return std::nullopt;
    const QVariantMap root = response->rootObject();
    QVariant value = root.value(QStringLiteral("error"));
    // When the element arrives as a list, its first entry counts. An empty list becomes an invalid
    // value, which the map check below turns away.
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        value = list.isEmpty() ? QVariant() : list.first();
    }
    // An "error" that holds only text, with no child elements as a map, is not reported as an
    // error.
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap element = value.toMap();
    return ApiRequestError(request, request->methodName(),
                           AppXMLResponse::textForKey(element, QStringLiteral("message")),
                           AppXMLResponse::textForKey(element, QStringLiteral("id")),
                           AppXMLResponse::textForKey(element, QStringLiteral("url")));
}

QString ApiRequestError::apiErrorCode() const
{
    // A missing key yields an invalid QVariant, whose text is a null string.
    return userInfo().value(kApiErrorCodeKey).toString();
}

QString ApiRequestError::url() const
{
    return userInfo().value(kUrlKey).toString();
}

QString ApiRequestError::methodName() const
{
    return userInfo().value(kMethodNameKey).toString();
}
