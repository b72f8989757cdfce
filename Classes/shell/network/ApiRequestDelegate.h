#pragma once

#include "platform/foundation/LifetimeToken.h"
#include "platform/net/URLRequestDelegate.h"

#include <memory>

class ApiRequest;
class ApiRequestError;

// What an API request tells its delegate: the request callbacks (all optional, on the thread
// that executed the request) and, before the finish, the error that the reply carries.
//
// Requests do not retain their delegate: they keep its lifetime token beside the pointer and
// stop calling it once it is destroyed. An object that sends requests holds them in an
// ApiRequestOwner, which cancels the ones still in flight when the object goes.
class ApiRequestDelegate : public URLRequestDelegate
{
public:
    ApiRequestDelegate() = default;
    // A copy is another delegate: it gets a token of its own.
    ApiRequestDelegate(const ApiRequestDelegate &) : ApiRequestDelegate() {}
    ApiRequestDelegate &operator=(const ApiRequestDelegate &) { return *this; }

    // The reply carries `error`; answer true when the delegate has dealt with it itself, so that
    // nothing is shown. The finish is reported afterwards in every case.
    virtual bool handledApiRequestError(ApiRequest * /*request*/, const ApiRequestError & /*error*/)
    {
        return false;
    }

    // Expires when the delegate is destroyed.
    std::weak_ptr<void> apiRequestDelegateToken() const { return m_token.watch(); }

private:
    LifetimeToken m_token;
};
