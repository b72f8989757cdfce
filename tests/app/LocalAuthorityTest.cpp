/*
 * Exercises the certificate authority that the local service keeps as a certificate file and a key
 * file in one folder. Most tests call load() repeatedly on that folder, change the files in
 * between, and judge by the returned messages whether the authority was made, repaired, replaced
 * or simply used again. The last test issues a server certificate from it and sends real HTTPS
 * requests with and without trust in the authority. The folder lies under the test's temporary
 * path, so each test begins without an authority.
 */
#include "tools/localservice/LocalAuthority.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLRequestDelegate.h"
#include "tests/support/TempEnvironment.h"
#include "tools/localservice/LocalPush.h"
#include "tools/localservice/LocalService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The local service's authority in its data folder: made once, used again, replaced when it is
// no good, its key kept private.
class LocalAuthorityTest : public TempEnvironment
{
protected:
    QString folder() const { return tempPath(u"localservice"_s); }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // A file that can't be opened reads as empty, so a missing file shows up as a failed
        // comparison in the caller.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        // Truncating matters when the new text is shorter than the old: the end of the old PEM
        // would otherwise stay in the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }

    std::optional<LocalAuthority::Loaded> load()
    {
        QString error;
        std::optional<LocalAuthority::Loaded> loaded =
            LocalAuthority::loadOrCreate(folder(), &error);
        // This is an EXPECT because an ASSERT can't be used in a function that returns a value;
        // callers assert on the result before they use it.
        EXPECT_TRUE(loaded.has_value()) << error.toStdString();
        return loaded;
    }
};

TEST_F(LocalAuthorityTest, MadeOnceWithAPrivateKeyAndUsedAgain)
{
    const std::optional<LocalAuthority::Loaded> first = load();
    ASSERT_TRUE(first);
    // Making the authority gives exactly one message and using it again gives none, which is how
    // the second load below is told from the first.
    ASSERT_EQ(first->messages.size(), 1);
    EXPECT_TRUE(first->messages.first().startsWith(u"made a new certificate authority"_s));
    const QString certificateFile = LocalAuthority::certificatePath(folder());
    const QString keyFile = LocalAuthority::keyPath(folder());
    EXPECT_EQ(read(certificateFile), first->authority.certificatePem());
    EXPECT_EQ(QFileInfo(keyFile).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadUser | QFileDevice::WriteUser);
    // The authority has to outlast a server certificate issued from it now, or the chain would
    // fail before that certificate's own end.
    EXPECT_GT(first->authority.expiresAt(),
              QDateTime::currentDateTimeUtc().addSecs(LocalAuthority::kServerValiditySeconds));

    const std::optional<LocalAuthority::Loaded> second = load();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->messages.isEmpty()) << second->messages.join(u"; "_s).toStdString();
    EXPECT_EQ(second->authority.certificatePem(), first->authority.certificatePem());
    EXPECT_EQ(read(certificateFile), first->authority.certificatePem());
}

TEST_F(LocalAuthorityTest, ABrokenOrExpiredAuthorityIsReplacedWithAMessage)
{
    const std::optional<CertificateAuthority> other =
        CertificateAuthority::create("Other", 3600 * 24 * 365);
    const std::optional<CertificateAuthority> expired = CertificateAuthority::create("Old", -3600);
    const std::optional<CertificateAuthority> ending = CertificateAuthority::create("Ending", 3600);
    // A server certificate with its own matching key: both parse and belong together, so the only
    // thing wrong with it as an authority is its role.
    const std::optional<ServerIdentity> leaf = other->issue({u"IP:127.0.0.1"_s}, -60, 3600);
    ASSERT_TRUE(other && expired && ending && leaf);
    struct Case
    {
        const char *name;
        // Empty: the file is left as the first load wrote it; null: the file is removed.
        QByteArray certificate;
        QByteArray key;
        // A part of the expected reason, so that a row fails if its files are replaced for a
        // different fault than the one it sets up.
        const char *why;
    };
    // The rows build on each other's checks: text that doesn't parse, then a key that parses but
    // belongs to another certificate, then matching pairs that fail only by role or by date.
    // "Ending" is still valid for 3600 seconds, yet it is replaced because that is less than a
    // server certificate's lifetime.
    const Case cases[] = {
        {"certificate not PEM", "garbage", {}, "does not parse"},
        {"key not PEM", {}, "garbage", "key does not parse"},
        {"another authority's key", {}, other->keyPem(), "not the certificate's"},
        {"not an authority", leaf->certificatePem, leaf->keyPem, "not an authority's"},
        {"expired", expired->certificatePem(), expired->keyPem(), "expires on"},
        {"ends before the server certificate", ending->certificatePem(), ending->keyPem(),
         "expires on"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder. The first round makes the authority here, and later rounds
        // load the replacement that the round before left, so each row damages a good pair.
        const std::optional<LocalAuthority::Loaded> kept = load();
        ASSERT_TRUE(kept);
        if (!c.certificate.isEmpty())
            write(LocalAuthority::certificatePath(folder()), c.certificate);
        if (!c.key.isEmpty())
            write(LocalAuthority::keyPath(folder()), c.key);

        const std::optional<LocalAuthority::Loaded> replaced = load();
        ASSERT_TRUE(replaced);
        // A replacement gives two messages, where a first creation gives one; the reason for it
        // comes first.
        ASSERT_EQ(replaced->messages.size(), 2) << replaced->messages.join(u"; "_s).toStdString();
        EXPECT_TRUE(replaced->messages.at(0).startsWith(u"replacing the authority"_s));
        EXPECT_TRUE(replaced->messages.at(0).contains(QLatin1StringView(c.why)))
            << replaced->messages.at(0).toStdString();
        // A new certificate is required even in the rows that damaged only the key, since the old
        // certificate is of no use without its key.
        EXPECT_NE(replaced->authority.certificatePem(), kept->authority.certificatePem());
        EXPECT_EQ(read(LocalAuthority::certificatePath(folder())),
                  replaced->authority.certificatePem());
        // What is on disk now loads as it is.
        const std::optional<LocalAuthority::Loaded> again = load();
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->messages.isEmpty());
        EXPECT_EQ(again->authority.certificatePem(), replaced->authority.certificatePem());
    }
}

TEST_F(LocalAuthorityTest, AKeyOthersCanReadIsMadePrivateAgain)
{
    ASSERT_TRUE(load());
    const QString keyFile = LocalAuthority::keyPath(folder());
    ASSERT_TRUE(QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup |
                                                   QFileDevice::ReadOther));
    const std::optional<LocalAuthority::Loaded> loaded = load();
    ASSERT_TRUE(loaded);
    // One message about privacy, where a replacement would give two.
    ASSERT_EQ(loaded->messages.size(), 1);
    EXPECT_TRUE(loaded->messages.first().contains(u"private"_s));
    // The mask leaves a nonzero value if either of the two permissions is still set, so both must
    // be gone.
    EXPECT_FALSE(QFileInfo(keyFile).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

// The service's certificate is for 127.0.0.1 and localhost: a client that trusts the folder's
// authority reaches the service by either name, with the checks on.
TEST_F(LocalAuthorityTest, TheServiceIsReachedByEitherNameWithItsAuthorityTrusted)
{
    const std::optional<LocalAuthority::Loaded> loaded = load();
    ASSERT_TRUE(loaded);
    const std::optional<ServerIdentity> identity =
        LocalAuthority::serverIdentity(loaded->authority);
    ASSERT_TRUE(identity);
    LocalService service;
    service.addAccount({u"+15550001111"_s, u"token"_s, {}});
    ASSERT_TRUE(service.start(identity));
    EXPECT_TRUE(service.baseUrl().startsWith(u"https://127.0.0.1:"_s));
    EXPECT_TRUE(service.push().url().startsWith(u"wss://127.0.0.1:"_s));

    // Both outcomes set `done`, so the wait below ends on a refused certificate too; `code` stays
    // 0 unless the request failed.
    class Waiter : public URLRequestDelegate
    {
    public:
        void requestDidFinishLoad(URLRequest *) override { done = true; }
        void didFailLoadWithError(URLRequest *, const NetworkError &error) override
        {
            done = true;
            code = error.code;
        }
        bool done = false;
        int code = 0;
    };
    struct Case
    {
        QString host;
        bool trusted;
        bool succeeds;
    };
    // The first row shows that certificate checks are really on: without the authority the same
    // address must fail. The other two then differ from it by trust, and from each other by the
    // name in the URL.
    const Case cases[] = {
        {u"127.0.0.1"_s, false, false}, {u"127.0.0.1"_s, true, true}, {u"localhost"_s, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.toStdString() + (c.trusted ? " trusted" : " untrusted"));
        // Each case on a new connection: one connection serves a host and port with the
        // configuration of its first request.
        URLRequest::networkAccessManagerForCurrentThread()->clearConnectionCache();
        // Declared before the request that is given its address, so it is destroyed after it.
        Waiter waiter;
        URLRequest request(
            u"https://%1:%2/RestWeb/get_messages.xml"_s.arg(c.host).arg(service.port()), &waiter);
        request.parameters() = {{u"teravox_phone_number"_s, u"+15550001111"_s},
                                {u"auth_token"_s, u"token"_s}};
        if (c.trusted)
            request.setAdditionalCaCertificates(
                QSslCertificate::fromPath(LocalAuthority::certificatePath(folder())));
        ASSERT_TRUE(request.send());
        ASSERT_TRUE(waitUntil([&] { return waiter.done; }));
        // Compares two truth values, so the untrusted row needs a nonzero code just as the trusted
        // rows need 0.
        EXPECT_EQ(waiter.code == 0, c.succeeds) << waiter.code;
        if (c.succeeds) {
            EXPECT_TRUE(request.responseData().contains("<response>"));
        }
    }
    service.stop();
}

} // namespace
