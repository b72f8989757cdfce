#include "TlsConfiguration.h"

QSslConfiguration serviceTlsConfiguration(const QList<QSslCertificate> &additionalCaCertificates)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!additionalCaCertificates.isEmpty())
        configuration.addCaCertificates(additionalCaCertificates);
    return configuration;
}
