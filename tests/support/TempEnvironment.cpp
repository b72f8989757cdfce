/*
 * Gives each test its own folders by pointing two environment variables and the user-defaults path
 * into a temporary directory, and offers a wait that keeps events flowing. A fixture that
 * overrides SetUp() must call this one before it touches those paths.
 */
#include "TempEnvironment.h"

#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

void TempEnvironment::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    QDir().mkpath(documentsPath());
    QDir().mkpath(dataPath());
    qputenv("KOLVO_DOCUMENTS_DIR", documentsPath().toUtf8());
    qputenv("KOLVO_DATA_DIR", dataPath().toUtf8());
    UserDefaults::setStandardStoragePath(
        QDir(dataPath()).filePath(QStringLiteral("UserDefaults.cbor")));
}

void TempEnvironment::TearDown()
{
    // Let queued work of this test run before its folders go away.
    QCoreApplication::processEvents();
}

QString TempEnvironment::documentsPath() const
{
    return m_dir.filePath(QStringLiteral("Documents"));
}

QString TempEnvironment::dataPath() const
{
    return m_dir.filePath(QStringLiteral("Data"));
}

QString TempEnvironment::tempPath(const QString &name) const
{
    return m_dir.filePath(name);
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // Looked at only after `done` has answered false, so even a timeout of 0 asks it once.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
