#pragma once

#include "tools/fakeservice/CertificateAuthority.h"

#include <QString>
#include <QStringList>

#include <optional>

// The local service's certificate authority, made once in the service's data folder and used
// again on later starts, so that a client told to trust it (KOLVO_CA_CERTIFICATES) keeps trusting
// the service. The folder holds "authority.pem" (the certificate, which clients are given) and
// "authority-key.pem" (its key, mode 0600). At each start the service has the authority sign a
// fresh certificate for 127.0.0.1 and localhost.
class LocalAuthority
{
public:
    static inline const QString kCertificateFileName = QStringLiteral("authority.pem");
    static inline const QString kKeyFileName = QStringLiteral("authority-key.pem");
    // An authority lasts ten years; one that ends within the server certificate's validity is
    // replaced.
    static constexpr qint64 kAuthorityValiditySeconds = 10LL * 365 * 24 * 3600;
    static constexpr qint64 kServerValiditySeconds = 30LL * 24 * 3600;

    struct Loaded
    {
        CertificateAuthority authority;
        // What was done besides reading the files ("made a new authority ...", "replaced ...").
        QStringList messages;
    };

    // The authority kept in `folder`, which is made (mode 0700) when missing. A missing authority
    // is made; one whose files do not parse, do not belong together, or whose dates do not cover
    // the next server certificate is replaced, with a message saying why. A key file that others
    // may read is made private again. Nothing (and the reason in `error`) when the folder or the
    // files cannot be written.
    static std::optional<Loaded> loadOrCreate(const QString &folder, QString *error);
    static QString certificatePath(const QString &folder);
    static QString keyPath(const QString &folder);

    // The service's certificate for IP:127.0.0.1 and DNS:localhost, signed by `authority`.
    static std::optional<ServerIdentity> serverIdentity(const CertificateAuthority &authority);
};
