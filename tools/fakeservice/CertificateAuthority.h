#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// A server's certificate and its private key, both in PEM.
struct ServerIdentity
{
    QByteArray certificatePem;
    QByteArray keyPem;
};

// A small certificate authority of our own (an EC P-256 key and a self-signed CA certificate)
// that signs server certificates for the fake and local services. A client that trusts the
// authority's certificate accepts what it signs when the name and dates are right.
//
// Threading: a value; const members may be called from any thread.
class CertificateAuthority
{
public:
    // A new authority named `commonName`, valid from a day ago until `validUntilSeconds` from now.
    // Nothing when OpenSSL refuses a step.
    static std::optional<CertificateAuthority> create(const QByteArray &commonName,
                                                      qint64 validUntilSeconds);
    // The authority kept in `certificatePem` and `keyPem`: nothing (and why, in `problem`) when
    // either does not parse, the certificate is not an authority's, or the key is not its key.
    // Dates are not checked here (see expiresAt()).
    static std::optional<CertificateAuthority>
    fromPem(const QByteArray &certificatePem, const QByteArray &keyPem, QString *problem = nullptr);

    QByteArray certificatePem() const { return m_certificatePem; }
    QByteArray keyPem() const { return m_keyPem; }
    QDateTime validFrom() const { return m_validFrom; }
    QDateTime expiresAt() const { return m_expiresAt; }

    // A server certificate for `alternativeNames` ("IP:127.0.0.1", "DNS:localhost", ...; the
    // first one's value becomes the common name) with a new key, valid from `validFromSeconds` to
    // `validUntilSeconds` from now, signed by this authority. Nothing when OpenSSL refuses a step.
    std::optional<ServerIdentity> issue(const QStringList &alternativeNames,
                                        qint64 validFromSeconds, qint64 validUntilSeconds) const;

    // A self-signed server certificate for `alternativeNames`, valid from an hour ago for a day:
    // everything about it is right except that nobody vouches for it.
    static std::optional<ServerIdentity> selfSigned(const QStringList &alternativeNames);

private:
    QByteArray m_certificatePem;
    QByteArray m_keyPem;
    QDateTime m_validFrom;
    QDateTime m_expiresAt;
};
