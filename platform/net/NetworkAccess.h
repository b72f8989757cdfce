#pragma once

class QNetworkAccessManager;

// The one place that makes Qt's network access managers: every load of the program (requests,
// the picture loader, the web view) goes through the manager of its thread, so that connections,
// TLS sessions and the trusted authorities are shared and configured once.
//
// Threading: a manager serves only the thread it was made on. It is made on first use there and
// deleted when the thread ends; the main thread's goes while the application object still exists
// (its connections need the TLS backend to close).
namespace NetworkAccess {

QNetworkAccessManager *managerForCurrentThread();

} // namespace NetworkAccess
