#pragma once

// OpenSSL objects owned by unique pointers, and PEM in and out, for the fake service's
// certificate code.

#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace OpenSsl {

struct KeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
struct BioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertificatePointer = std::unique_ptr<X509, CertificateDeleter>;
using BioPointer = std::unique_ptr<BIO, BioDeleter>;

// Null when the text holds no certificate (or key).
CertificatePointer certificateFromPem(const QByteArray &pem);
KeyPointer keyFromPem(const QByteArray &pem);
// Empty when OpenSSL refuses.
QByteArray pemOf(X509 *certificate);
QByteArray pemOf(EVP_PKEY *key);

} // namespace OpenSsl
