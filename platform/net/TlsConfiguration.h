#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The one TLS configuration of every connection to the service, requests and the push channel
// alike: the system's trust store, peer verification with host-name checks, and nothing that
// relaxes them. `additionalCaCertificates` are authorities trusted besides the system's (a test
// server of our own); certificates they sign are still checked in full (dates, host name).
//
// Threading: a pure function; call it from any thread.
QSslConfiguration serviceTlsConfiguration(const QList<QSslCertificate> &additionalCaCertificates);
