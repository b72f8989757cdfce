#pragma once

#include "Classes/shell/errors/KolvoError.h"

#include <optional>

class ApiRequest;

// The error that a server reply carries in its "error" element. Domain the client name, code 0;
// the user info holds the description (the element's "message", else its "id"),
// "api_error_code" (the "id") and "url" when present, "method_name", and "api_request" (the
// request as an untyped pointer; apiRequest() gives it typed). The request is valid only while it
// lives, so code that keeps the error longer (an alert on another thread) must not use it.
class ApiRequestError : public KolvoError
{
public:
    static const QString kApiErrorCodeKey;
    static const QString kUrlKey;
    static const QString kApiRequestKey;
    static const QString kMethodNameKey;

    // The error in the request's reply, or nothing when the reply has no "error" element.
    static std::optional<ApiRequestError> apiRequestErrorWithApiRequest(ApiRequest *request);

    ApiRequestError(ApiRequest *request, const QString &methodName, const QString &message,
                    const QString &errorId, const QString &url);

    ApiRequest *apiRequest() const { return m_apiRequest; }
    // Null when absent.
    QString apiErrorCode() const;
    QString url() const;
    QString methodName() const;

private:
    ApiRequest *m_apiRequest = nullptr;
};
