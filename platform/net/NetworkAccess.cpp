/*
 * Creates one network manager per thread on first use and hands back the same one afterwards;
 * callers must not delete it.
 */
#include "NetworkAccess.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>
#include <QThreadStorage>

namespace {

// QThreadStorage deletes each thread's manager when its thread ends.
QThreadStorage<QNetworkAccessManager *> &managers()
{
    static QThreadStorage<QNetworkAccessManager *> storage;
    return storage;
}

void deleteMainThreadManager()
{
    // Storing null deletes the old manager. As a post routine this runs while the application
    // object is being destroyed, rather than at the main thread's end.
    managers().setLocalData(nullptr);
}

} // namespace

QNetworkAccessManager *NetworkAccess::managerForCurrentThread()
{
    if (!managers().hasLocalData() || !managers().localData()) {
        managers().setLocalData(new QNetworkAccessManager);
        const QCoreApplication *application = QCoreApplication::instance();
        if (application && application->thread() == QThread::currentThread())
            qAddPostRoutine(deleteMainThreadManager);
    }
    return managers().localData();
}
