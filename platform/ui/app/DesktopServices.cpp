/*
 * Opens a URL outside the program and asks whether a scheme has a handler, using command-line
 * tools on Linux-like systems and Qt elsewhere. Opening is asynchronous: a child process passes
 * its exit status to the callback, and the QDesktopServices route queues its result. The scheme
 * query instead blocks the calling thread while its process runs.
 */
#include "DesktopServices.h"

#include "platform/foundation/MainThread.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

// The answer is queued, so that a caller never sees it before openUrl returns.
void answerLater(QObject *context, std::function<void(bool)> done, bool opened)
{
    // The guard is read when the timer fires, so a context destroyed in the meantime drops the
    // answer.
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, QCoreApplication::instance(), [guard, done = std::move(done), opened] {
        if (guard && done)
            done(opened);
    });
}

} // namespace

void DesktopServices::openUrl(const QUrl &url, QObject *context,
                              std::function<void(bool opened)> done)
{
    Q_ASSERT(MainThread::isMainThread());
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        // Owned by the application: the process may outlive the screen that asked.
        auto *process = new QProcess(QCoreApplication::instance());
        process->setProgram(opener);
        process->setArguments({url.toString(QUrl::FullyEncoded)});
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        QPointer<QObject> guard(context);
        // Both handlers below share one callback through this pointer; the one that calls it
        // empties it, so it runs at most once.
        auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, guard, answer](QProcess::ProcessError error) {
                             // A crash is still followed by finished, which answers and frees the
                             // process. A failed start never reaches finished, so it is answered
                             // here.
                             if (error != QProcess::FailedToStart)
                                 return;
                             if (guard && *answer)
                                 std::exchange(*answer, {})(false);
                             process->deleteLater();
                         });
        QObject::connect(process, &QProcess::finished, process,
                         [process, guard, answer](int exitCode, QProcess::ExitStatus status) {
                             // An xdg-open ended by a signal counts as not opened, whatever its
                             // exit code.
                             const bool opened = status == QProcess::NormalExit && exitCode == 0;
                             if (guard && *answer)
                                 std::exchange(*answer, {})(opened);
                             process->deleteLater();
                         });
        process->start();
        return;
    }
#endif
    answerLater(context, std::move(done), QDesktopServices::openUrl(url));
}

bool DesktopServices::hasHandlerForScheme(const QString &scheme)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty() || scheme.isEmpty())
        return false;
    QProcess process;
    process.setProgram(query);
    process.setArguments({QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/") + scheme});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // A tool that fails to start also ends here. With the wait after the kill, the call can block
    // for about 2.5 seconds.
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(500);
        return false;
    }
    // Output of nothing but a newline trims to empty and counts as no handler.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           !process.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(scheme)
    return false;
#endif
}
