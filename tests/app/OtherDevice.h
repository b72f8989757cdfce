#pragma once

#include "platform/net/URLRequest.h"
#include "platform/net/URLRequestDelegate.h"
#include "tests/support/TempEnvironment.h"
#include "tools/localservice/LocalService.h"

#include <gtest/gtest.h>

// Another device of the service, signed in as `number`: a plain "send_message" to the local
// service's API, as that device's client would send it. Answers the reply's body.
inline QByteArray sendFromOtherDevice(const LocalService &service, const QString &number,
                                      const QString &authToken, const QString &to,
                                      const QString &text)
{
    class Waiter : public URLRequestDelegate
    {
    public:
        void requestDidFinishLoad(URLRequest *) override { done = true; }
        void didFailLoadWithError(URLRequest *, const NetworkError &) override
        {
            done = failed = true;
        }
        bool done = false;
        bool failed = false;
    } waiter;
    URLRequest request(service.baseUrl() + QStringLiteral("/RestWeb/send_message.xml"), &waiter);
    request.parameters() = {{QStringLiteral("teravox_phone_number"), number},
                            {QStringLiteral("auth_token"), authToken},
                            {QStringLiteral("destinations"), QStringLiteral("0/") + to},
                            {QStringLiteral("text"), text}};
    EXPECT_TRUE(request.send());
    EXPECT_TRUE(waitUntil([&] { return waiter.done; }));
    EXPECT_FALSE(waiter.failed);
    return request.responseData();
}
