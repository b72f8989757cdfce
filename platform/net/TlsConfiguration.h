#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

// The one TLS configuration of every connection to the service, requests and the push channel
// alike: the trusted roots of the process (the system's trust store and the authorities added
// with trustAuthorities()), peer verification with host-name checks, and nothing that relaxes
// them. `additionalCaCertificates` are authorities trusted besides those for this connection
// alone; certificates they sign are still checked in full (dates, host name).
//
// Threading: a pure function; call it from any thread.
QSslConfiguration serviceTlsConfiguration(const QList<QSslCertificate> &additionalCaCertificates);

// The certificates of the PEM file at `path` (one or more). Empty, with the reason in `problem`,
// when the file cannot be read or holds no certificate.
QList<QSslCertificate> readCaCertificates(const QString &path, QString *problem);

// Adds `authorities` to the trusted roots of every connection the program opens from now on
// (the process's default TLS configuration, which serviceTlsConfiguration() and every network
// manager start from), beside the system's trust store, which stays. Call it at start, before
// any connection; a test that calls it restores the default configuration afterwards.
//
// Threading: the main thread, before other threads open connections.
void trustAuthorities(const QList<QSslCertificate> &authorities);

// trustAuthorities() with the certificates of the PEM file at `path` (the application's
// KOLVO_CA_CERTIFICATES). A file that cannot be read or holds no certificate changes nothing: a
// message says so on stderr and the answer is false. An empty path does nothing and answers true.
bool trustAuthoritiesFromFile(const QString &path);
