/*
 * Sends a request with a token to HTTPS servers whose certificates differ in one property at a
 * time, and checks the error code, the callbacks and the server's request count. Each case has its
 * own server and authority, so trust given in one case does not carry over to the next.
 */
#include "URLRequestFixture.h"

#include <QSslCertificate>

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class URLRequestCertificateTest : public URLRequestTest
{
};

// A certificate from an authority the request trusts is accepted when its dates and host name
// are right (which proves the setup) and refused when either is wrong; nothing reaches the server
// then.
TEST_F(URLRequestCertificateTest, TheAuthorityDatesAndHostNameAreAllChecked)
{
    constexpr qint64 kDay = 24 * 3600;
    struct Case
    {
        const char *name;
        // The host name is followed by the start and end of validity in seconds from now. The
        // expired case runs from 48 to 24 hours ago. Empty braces take the defaults, which have to
        // suit 127.0.0.1.
        FakeService::Certificate certificate;
        bool trustAuthority;
        std::optional<int> failure;
    };
    const Case cases[] = {
        {"trusted authority, right name and dates", {}, true, std::nullopt},
        {"expired",
         {QStringLiteral("IP:127.0.0.1"), -2 * kDay, -kDay},
         true,
         NetworkError::ServerCertificateHasBadDate},
        {"not yet valid",
         {QStringLiteral("IP:127.0.0.1"), kDay, 2 * kDay},
         true,
         NetworkError::ServerCertificateNotYetValid},
        {"for another host",
         {QStringLiteral("DNS:other.example"), -3600, kDay},
         true,
         NetworkError::ServerCertificateUntrusted},
        {"authority not trusted", {}, false, NetworkError::ServerCertificateUntrusted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeService secure;
        ASSERT_TRUE(secure.startWithAuthoritySignedCertificate(c.certificate));
        secure.setReply(QStringLiteral("/secret"), reply(200, "<ok/>"));
        RecordingDelegate recorder;
        auto response = std::make_shared<CheckingResponse>();
        URLRequest request(secure.urlForPath(QStringLiteral("/secret")), &recorder);
        request.parameters().insert(QStringLiteral("auth_token"), QStringLiteral("secret"));
        request.setResponse(response);
        if (c.trustAuthority)
            request.setAdditionalCaCertificates(
                QSslCertificate::fromData(secure.authorityCertificatePem()));
        ASSERT_TRUE(request.send());
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }, 10000));

        if (!c.failure) {
            EXPECT_EQ(recorder.names(), QStringList({"start", "finish"}));
            EXPECT_EQ(response->seenData, QByteArray("<ok/>"));
            EXPECT_EQ(secure.requestCount(), 1);
        } else {
            // The start callback comes even when the handshake fails, because the load has begun
            // before the certificate is seen.
            EXPECT_EQ(recorder.names(), QStringList({"start", "fail"}));
            ASSERT_TRUE(recorder.error);
            EXPECT_EQ(recorder.error->code, *c.failure);
            // The response object must not run for a load that failed.
            EXPECT_EQ(response->calls, 0);
            EXPECT_EQ(secure.requestCount(), 0);
        }
        secure.stop();
    }
}

} // namespace
