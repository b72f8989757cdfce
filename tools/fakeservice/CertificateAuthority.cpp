/*
 * Makes EC keys and X.509 certificates with OpenSSL and passes them on as PEM text. Both kinds of
 * authority, newly created or loaded, end in fromPem(), which checks that certificate and key
 * belong together and fills in the members. issue() parses that stored PEM again on each call and
 * signs a new server certificate with it, while selfSigned() needs no authority. All certificates
 * are built by makeCertificate(), whose order of steps matters because later steps read what
 * earlier ones have set. Failures come back as null pointers, empty byte arrays or an empty
 * optional, and each caller passes them on.
 */
#include "CertificateAuthority.h"
#include "OpenSsl.h"

#include <openssl/x509v3.h>

#include <QRandomGenerator>

#include <ctime>
#include <limits>
#include <utility>
#include <vector>

using namespace OpenSsl;

namespace OpenSsl {

CertificatePointer certificateFromPem(const QByteArray &pem)
{
    // The BIO reads straight from the bytes of `pem` without copying them, so `pem` has to stay
    // alive until the parse below is done.
    const BioPointer memory(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!memory)
        return nullptr;
    // The first certificate block is taken and text before it is skipped. Input without such a
    // block gives a null pointer.
    return CertificatePointer(PEM_read_bio_X509(memory.get(), nullptr, nullptr, nullptr));
}

KeyPointer keyFromPem(const QByteArray &pem)
{
    const BioPointer memory(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!memory)
        return nullptr;
    return KeyPointer(PEM_read_bio_PrivateKey(memory.get(), nullptr, nullptr, nullptr));
}

namespace {
QByteArray memoryText(BIO *memory)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(memory, &data);
    // The data pointer leads into the BIO's own buffer, which goes when the BIO is freed, so the
    // bytes are copied into the result here.
    return QByteArray(data, qsizetype(length));
}
} // namespace

QByteArray pemOf(X509 *certificate)
{
    const BioPointer memory(BIO_new(BIO_s_mem()));
    if (!memory || PEM_write_bio_X509(memory.get(), certificate) != 1)
        return QByteArray();
    return memoryText(memory.get());
}

// The null cipher and passphrase arguments mean that the private key is written unencrypted, which
// is why keyFromPem() can read it back without a passphrase.
QByteArray pemOf(EVP_PKEY *key)
{
    const BioPointer memory(BIO_new(BIO_s_mem()));
    if (!memory ||
        PEM_write_bio_PrivateKey(memory.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return QByteArray();
    return memoryText(memory.get());
}

} // namespace OpenSsl

namespace {

// Builds one extension from its configuration text and appends it to the certificate. False means
// that OpenSSL could not make sense of the text or could not add the extension.
bool addExtension(X509 *certificate, X509 *issuer, int nid, const QByteArray &value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Some values are computed from the certificates given here: "hash" reads the subject's public
    // key, and "keyid:always" reads the issuer's key identifier. For a self-signed certificate
    // both arguments are the same object.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext() stores a copy, so this one has to be freed whether or not it was added.
    X509_EXTENSION_free(extension);
    return added;
}

struct CertificateRequest
{
    QByteArray commonName;
    // Both limits are seconds relative to the moment of creation, negative for the past. The
    // defaults, an hour back to a day ahead, are what selfSigned() uses.
    long validFromSeconds = -3600;
    long validUntilSeconds = 24 * 3600;
    // Extension NID and its configuration text, in order.
    std::vector<std::pair<int, QByteArray>> extensions;
};

// A certificate for `key` as `request` describes it, signed by `issuer` with `issuerKey`, or by
// itself when there is no issuer. Null when OpenSSL refuses any step.
CertificatePointer makeCertificate(EVP_PKEY *key, const CertificateRequest &request,
                                   X509 *issuer = nullptr, EVP_PKEY *issuerKey = nullptr)
{
    CertificatePointer certificate(X509_new());
    if (!key || !certificate)
        return nullptr;
    X509 *cert = certificate.get();
    // The field counts from zero, so 2 means version 3, the version that may carry extensions.
    X509_set_version(cert, 2);
    // The upper bound is exclusive, so the serial number lies between 1 and one below the largest
    // int: positive, and never zero.
    ASN1_INTEGER_set(X509_get_serialNumber(cert),
                     long(QRandomGenerator::global()->bounded(1, std::numeric_limits<int>::max())));
    X509_gmtime_adj(X509_getm_notBefore(cert), request.validFromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert), request.validUntilSeconds);
    // Has to come before the extensions, because the "hash" key identifier is computed from this
    // public key.
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(request.commonName.data()),
                               -1, -1, 0);
    // Without an issuer the certificate stands in as its own signer. Its subject name is already
    // filled in at this point, so the issuer name copied below equals it.
    X509 *signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    for (const auto &[nid, value] : request.extensions) {
        if (!addExtension(cert, signer, nid, value))
            return nullptr;
    }
    // Signing comes last because the signature covers everything set above; a later change would
    // make it invalid. Without an issuer key the certificate's own key signs.
    if (X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) <= 0)
        return nullptr;
    return certificate;
}

QDateTime dateOf(const ASN1_TIME *time)
{
    std::tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return QDateTime();
    // std::tm counts years from 1900 and months from 0, so tm_year 130 and tm_mon 0 become January
    // 2030. Certificate times are in UTC.
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

// "IP:127.0.0.1,DNS:localhost" and the first name's value, for the common name.
std::pair<QByteArray, QByteArray> namesOf(const QStringList &alternativeNames)
{
    const QByteArray first = alternativeNames.value(0).toLatin1();
    return {alternativeNames.join(u',').toLatin1(), first.mid(first.indexOf(':') + 1)};
}

} // namespace

std::optional<CertificateAuthority> CertificateAuthority::create(const QByteArray &commonName,
                                                                 qint64 validUntilSeconds)
{
    const KeyPointer key(EVP_EC_gen("P-256"));
    CertificateRequest request;
    request.commonName = commonName;
    // Starting a day back lets the authority also cover server certificates whose own start lies a
    // few hours in the past.
    request.validFromSeconds = -24 * 3600;
    request.validUntilSeconds = long(validUntilSeconds);
    // CA:TRUE is what the X509_check_ca() test in fromPem() relies on, and the key identifier is
    // what issue() refers to from the certificates it signs.
    request.extensions = {{NID_basic_constraints, "critical,CA:TRUE"},
                          {NID_key_usage, "critical,keyCertSign,cRLSign"},
                          {NID_subject_key_identifier, "hash"}};
    const CertificatePointer certificate = makeCertificate(key.get(), request);
    if (!certificate)
        return std::nullopt;
    // Going through fromPem() gives a new authority the same checks and the same derived dates as
    // a loaded one.
    return fromPem(pemOf(certificate.get()), pemOf(key.get()));
}

std::optional<CertificateAuthority> CertificateAuthority::fromPem(const QByteArray &certificatePem,
                                                                  const QByteArray &keyPem,
                                                                  QString *problem)
{
    // Returns the empty optional that each failing check hands back, after storing the reason if
    // the caller asked for one.
    const auto refuse = [problem](const char *why) {
        if (problem)
            *problem = QString::fromLatin1(why);
        return std::nullopt;
    };
    const CertificatePointer certificate = certificateFromPem(certificatePem);
    if (!certificate)
        return refuse("the certificate does not parse");
    const KeyPointer key = keyFromPem(keyPem);
    if (!key)
        return refuse("the key does not parse");
    // OpenSSL has several positive answers for the ways in which a certificate can count as an
    // authority's; 0 means that it does not.
    if (X509_check_ca(certificate.get()) < 1)
        return refuse("the certificate is not an authority's");
    // Compares the public halves. Without this check a mismatched pair would load, and the
    // certificates it signed would fail only later, at the client.
    if (X509_check_private_key(certificate.get(), key.get()) != 1)
        return refuse("the key is not the certificate's");
    CertificateAuthority authority;
    // Kept as written out again, so that a file with more around the blocks is not copied along.
    authority.m_certificatePem = pemOf(certificate.get());
    authority.m_keyPem = pemOf(key.get());
    authority.m_validFrom = dateOf(X509_get0_notBefore(certificate.get()));
    authority.m_expiresAt = dateOf(X509_get0_notAfter(certificate.get()));
    if (authority.m_certificatePem.isEmpty() || authority.m_keyPem.isEmpty() ||
        !authority.m_validFrom.isValid() || !authority.m_expiresAt.isValid())
        return refuse("the certificate's dates or key cannot be read");
    return authority;
}

std::optional<ServerIdentity> CertificateAuthority::issue(const QStringList &alternativeNames,
                                                          qint64 validFromSeconds,
                                                          qint64 validUntilSeconds) const
{
    // Parsing anew on each call means that the object holds only values and no OpenSSL handles, so
    // copies are independent and this const method changes nothing shared.
    const CertificatePointer authority = certificateFromPem(m_certificatePem);
    const KeyPointer authorityKey = keyFromPem(m_keyPem);
    if (!authority || !authorityKey || alternativeNames.isEmpty())
        return std::nullopt;
    const auto [alternativeName, commonName] = namesOf(alternativeNames);
    const KeyPointer key(EVP_EC_gen("P-256"));
    CertificateRequest request;
    request.commonName = commonName;
    request.validFromSeconds = long(validFromSeconds);
    request.validUntilSeconds = long(validUntilSeconds);
    request.extensions = {{NID_basic_constraints, "critical,CA:FALSE"},
                          {NID_key_usage, "critical,digitalSignature"},
                          {NID_ext_key_usage, "serverAuth"},
                          {NID_authority_key_identifier, "keyid:always"},
                          {NID_subject_alt_name, alternativeName}};
    const CertificatePointer leaf =
        makeCertificate(key.get(), request, authority.get(), authorityKey.get());
    if (!leaf)
        return std::nullopt;
    ServerIdentity identity{pemOf(leaf.get()), pemOf(key.get())};
    // pemOf() reports a failed write as an empty array, which must not leave here as a usable
    // identity.
    if (identity.certificatePem.isEmpty() || identity.keyPem.isEmpty())
        return std::nullopt;
    return identity;
}

std::optional<ServerIdentity> CertificateAuthority::selfSigned(const QStringList &alternativeNames)
{
    // namesOf() would turn an empty list into an empty subjectAltName text, so an empty list is
    // refused first.
    if (alternativeNames.isEmpty())
        return std::nullopt;
    const auto [alternativeName, commonName] = namesOf(alternativeNames);
    const KeyPointer key(EVP_EC_gen("P-256"));
    CertificateRequest request;
    request.commonName = commonName;
    request.extensions = {{NID_subject_alt_name, alternativeName}};
    const CertificatePointer certificate = makeCertificate(key.get(), request);
    if (!certificate)
        return std::nullopt;
    return ServerIdentity{pemOf(certificate.get()), pemOf(key.get())};
}
