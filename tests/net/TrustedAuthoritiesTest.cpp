/*
 * Checks how authorities loaded from a PEM file change Qt's default TLS configuration, which is
 * shared by the whole process. The fixture saves that configuration before each test and puts it
 * back afterwards, so no test sees another's authorities. One test makes real HTTPS connections
 * through both URLRequest and a plain network manager, and the others compare the list of roots
 * before and after a load. Rejected files are also judged by what is written to stderr.
 */
#include "URLRequestFixture.h"

#include "platform/net/TlsConfiguration.h"
#include "tests/support/TrustedAuthority.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

// The process-wide trusted authorities (KOLVO_CA_CERTIFICATES in the application): what a file
// adds is trusted by every connection, with every other check still on; a bad file changes
// nothing and says so.
class TrustedAuthoritiesTest : public URLRequestTest
{
protected:
    // The configuration is saved before a test can add an authority to it.
    void SetUp() override
    {
        URLRequestTest::SetUp();
        saved = QSslConfiguration::defaultConfiguration();
    }
    // Restores the shared configuration before the base class takes the environment down. Without
    // this, an authority added here would stay trusted in later tests of the same process.
    void TearDown() override
    {
        QSslConfiguration::setDefaultConfiguration(saved);
        URLRequestTest::TearDown();
    }

    // A request through the product's path, with no authority of its own: its error code, or
    // nothing when it succeeded. `served` counts what reached the server.
    std::optional<int> requestThroughUrlRequest(FakeService &service)
    {
        service.setReply(QStringLiteral("/secret"), reply(200, "<ok/>"));
        // The recorder is declared before the request and so outlives it, which keeps the delegate
        // pointer valid while the request is destroyed.
        RecordingDelegate recorder;
        URLRequest request(service.urlForPath(QStringLiteral("/secret")), &recorder);
        EXPECT_TRUE(request.send());
        // EXPECT is used because googletest's ASSERT macros return without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(waitUntil([&] { return recorder.ended(); }, 10000));
        if (recorder.error)
            return recorder.error->code;
        EXPECT_EQ(request.responseData(), QByteArray("<ok/>"));
        return std::nullopt;
    }

    // A bare network manager, as the picture loader and the web view make their own.
    static bool requestThroughOwnManager(FakeService &service)
    {
        service.setReply(QStringLiteral("/page"), reply(200, "<p/>"));
        QNetworkAccessManager manager;
        // The manager is the reply's parent. Declared after it, the pointer deletes the reply
        // first, and the manager then has nothing left to delete twice.
        std::unique_ptr<QNetworkReply> answer(
            manager.get(QNetworkRequest(QUrl(service.urlForPath(QStringLiteral("/page"))))));
        EXPECT_TRUE(waitUntil([&] { return answer->isFinished(); }, 10000));
        // The request sets no TLS configuration, so this result depends on the process default
        // alone.
        return answer->error() == QNetworkReply::NoError && answer->readAll() == "<p/>";
    }

    // A copy of the default configuration as it was before the test, used for the reset between
    // cases as well as in TearDown.
    QSslConfiguration saved;
};

TEST_F(TrustedAuthoritiesTest, AnAuthorityFromTheFileIsTrustedByEveryConnectionWithItsChecks)
{
    struct Case
    {
        const char *name;
        bool trustFile;
        QString alternativeName;
        // The expected error code, or nullopt when the load has to succeed.
        std::optional<int> failure;
    };
    const Case cases[] = {
        {"trusted, right name", true, QStringLiteral("IP:127.0.0.1"), std::nullopt},
        {"not trusted", false, QStringLiteral("IP:127.0.0.1"),
         NetworkError::ServerCertificateUntrusted},
        {"trusted, another host's name", true, QStringLiteral("DNS:other.example"),
         NetworkError::ServerCertificateUntrusted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the saved configuration, so what an earlier case loaded cannot
        // help this one.
        QSslConfiguration::setDefaultConfiguration(saved);
        const std::optional<CertificateAuthority> authority =
            CertificateAuthority::create("Test Authority", 24 * 3600);
        ASSERT_TRUE(authority);
        const QString file = tempPath(QStringLiteral("authorities.pem"));
        QFile pem(file);
        ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
        // Two authorities in one file: both are taken.
        const std::optional<CertificateAuthority> other =
            CertificateAuthority::create("Other Authority", 24 * 3600);
        ASSERT_TRUE(other);
        // The authority that signs the server's certificate comes second in the file, so a loader
        // that stopped after the first certificate would fail the trusted case.
        pem.write(other->certificatePem() + authority->certificatePem());
        // Closing writes out the buffered data, which has to be in the file before it is loaded
        // below.
        pem.close();
        // The file is written in every case and loaded only in some, so the untrusted case differs
        // in nothing but the load.
        if (c.trustFile) {
            EXPECT_TRUE(trustAuthoritiesFromFile(file));
        }

        const std::optional<ServerIdentity> identity =
            authority->issue({c.alternativeName}, -3600, 3600);
        ASSERT_TRUE(identity);
        FakeService service;
        ASSERT_TRUE(service.startWithCertificate(*identity));
        EXPECT_EQ(requestThroughUrlRequest(service), c.failure);
        EXPECT_EQ(requestThroughOwnManager(service), !c.failure.has_value());
        if (c.failure) {
            // Both clients have tried by now, and a count of zero shows that each gave up during
            // the TLS handshake, before sending any HTTP.
            EXPECT_EQ(service.requestCount(), 0);
        }
        service.stop();
    }
}

TEST_F(TrustedAuthoritiesTest, TheSystemsRootsStayBesideTheAddedAuthority)
{
    // Read before the authority below exists, so the list holds the system's own roots without the
    // addition.
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    TrustedAuthority authority;
    const QList<QSslCertificate> roots = QSslConfiguration::defaultConfiguration().caCertificates();
    const QList<QSslCertificate> added = QSslCertificate::fromPath(authority.certificateFile());
    // The size is checked first because first() needs a list that is not empty.
    ASSERT_EQ(added.size(), 1);
    EXPECT_TRUE(roots.contains(added.first()));
    // Adding an authority must not replace the system's list. On a machine without system roots
    // the loop has nothing to compare and passes.
    for (const QSslCertificate &root : system)
        EXPECT_TRUE(roots.contains(root)) << root.subjectDisplayName().toStdString();
    // The configuration of the service's connections starts from the same roots, and checks.
    const QSslConfiguration service = serviceTlsConfiguration({});
    EXPECT_TRUE(service.caCertificates().contains(added.first()));
    EXPECT_EQ(service.peerVerifyMode(), QSslSocket::VerifyPeer);
}

TEST_F(TrustedAuthoritiesTest, ABadFileChangesNothingAndSaysWhy)
{
    const QString missing = tempPath(QStringLiteral("missing.pem"));
    const QString empty = tempPath(QStringLiteral("empty.pem"));
    const QString garbage = tempPath(QStringLiteral("garbage.pem"));
    // Opening for writing creates the file, and the temporary object closes it at the end of the
    // statement, leaving it with zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    QFile garbageFile(garbage);
    ASSERT_TRUE(garbageFile.open(QIODevice::WriteOnly));
    // The PEM markers are right but the content between them does not decode, so finding the
    // markers alone must not count as having a certificate.
    garbageFile.write(
        "-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    garbageFile.close();
    struct Case
    {
        QString path;
        const char *said;
    };
    const Case cases[] = {{missing, "cannot read"},
                          {empty, "holds no PEM certificate"},
                          {garbage, "holds no PEM certificate"},
                          {tempPath(QString()), "cannot read"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Taken anew for each case, just before the load, so the comparison at the end covers this
        // one call.
        const QList<QSslCertificate> before =
            QSslConfiguration::defaultConfiguration().caCertificates();
        // googletest allows one stderr capture at a time. Each start therefore needs its
        // GetCapturedStderr() before the next one, and nothing between the two may leave the loop.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(trustAuthoritiesFromFile(c.path));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
        // The message has to name the file as well as the reason.
        EXPECT_NE(message.find(c.path.toStdString()), std::string::npos) << message;
        EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates(), before);
    }
    // No file named: nothing to do, and nothing said.
    testing::internal::CaptureStderr();
    // A null path counts as success, unlike the named files above.
    EXPECT_TRUE(trustAuthoritiesFromFile(QString()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
