#pragma once

#include "platform/net/TlsConfiguration.h"
#include "tools/fakeservice/CertificateAuthority.h"

#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// A certificate authority made for one test and trusted by the whole test process the way the
// application trusts the local service's (KOLVO_CA_CERTIFICATES): its certificate goes to a PEM
// file that trustAuthoritiesFromFile() reads. A service started with serverIdentity() is then
// reached over HTTPS and WSS with every check on. The process's TLS configuration is restored
// when it goes.
class TrustedAuthority
{
public:
    TrustedAuthority()
        : m_saved(QSslConfiguration::defaultConfiguration()),
          m_authority(CertificateAuthority::create("Kolvo Test Authority", 24 * 3600))
    {
        EXPECT_TRUE(m_authority.has_value());
        if (!m_authority)
            return;
        QFile file(certificateFile());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(m_authority->certificatePem());
        file.close();
        EXPECT_TRUE(trustAuthoritiesFromFile(certificateFile()));
    }
    TrustedAuthority(const TrustedAuthority &) = delete;
    TrustedAuthority &operator=(const TrustedAuthority &) = delete;
    ~TrustedAuthority() { QSslConfiguration::setDefaultConfiguration(m_saved); }

    QString certificateFile() const { return m_folder.filePath(QStringLiteral("authority.pem")); }

    // A server certificate for 127.0.0.1 and localhost, as the local service makes at its start.
    ServerIdentity serverIdentity() const
    {
        std::optional<ServerIdentity> identity;
        if (m_authority)
            identity = m_authority->issue(
                {QStringLiteral("IP:127.0.0.1"), QStringLiteral("DNS:localhost")}, -3600, 3600);
        EXPECT_TRUE(identity.has_value());
        return identity.value_or(ServerIdentity{});
    }

private:
    QSslConfiguration m_saved;
    QTemporaryDir m_folder;
    std::optional<CertificateAuthority> m_authority;
};
