#include "TlsConfiguration.h"

#include <QFile>
#include <QTextStream>

namespace {

// The roots a configuration trusts with `extra` added. Qt loads the system's roots on demand
// only while nobody has named roots for a configuration; naming any turns that off, so the
// system's roots are named as well to keep them.
QList<QSslCertificate> rootsWith(const QSslConfiguration &configuration,
                                 const QList<QSslCertificate> &extra)
{
    QList<QSslCertificate> roots = configuration.caCertificates();
    if (roots.isEmpty()) {
        // Read once: the store does not change while the program runs.
        static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        roots = system;
    }
    for (const QSslCertificate &certificate : extra) {
        if (!roots.contains(certificate))
            roots.append(certificate);
    }
    return roots;
}

} // namespace

QSslConfiguration serviceTlsConfiguration(const QList<QSslCertificate> &additionalCaCertificates)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!additionalCaCertificates.isEmpty())
        configuration.setCaCertificates(rootsWith(configuration, additionalCaCertificates));
    return configuration;
}

QList<QSslCertificate> readCaCertificates(const QString &path, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    certificates.removeIf([](const QSslCertificate &certificate) { return certificate.isNull(); });
    if (certificates.isEmpty())
        *problem = QStringLiteral("%1 holds no PEM certificate").arg(path);
    return certificates;
}

void trustAuthorities(const QList<QSslCertificate> &authorities)
{
    if (authorities.isEmpty())
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(rootsWith(configuration, authorities));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

bool trustAuthoritiesFromFile(const QString &path)
{
    if (path.isEmpty())
        return true;
    QString problem;
    const QList<QSslCertificate> authorities = readCaCertificates(path, &problem);
    if (authorities.isEmpty()) {
        QTextStream(stderr) << "Kolvo: no authority added to the trusted roots: " << problem
                            << "; only the system's trusted authorities are used.\n";
        return false;
    }
    trustAuthorities(authorities);
    return true;
}
