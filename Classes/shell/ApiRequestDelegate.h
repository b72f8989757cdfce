#pragma once

#include "platform/net/URLRequestDelegate.h"

class ApiRequest;
class ApiRequestError;

// What an API request tells its delegate: the request callbacks (all optional, on the thread
// that executed the request) and, before the finish, the error that the reply carries.
class ApiRequestDelegate : public URLRequestDelegate
{
public:
    // The reply carries `error`; answer true when the delegate has dealt with it itself, so that
    // nothing is shown. The finish is reported afterwards in every case.
    virtual bool handledApiRequestError(ApiRequest * /*request*/, const ApiRequestError & /*error*/)
    {
        return false;
    }
};
