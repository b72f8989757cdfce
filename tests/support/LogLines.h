#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <mutex>

// Keeps every log line written while it lives, each with its level, and hands the lines on to
// the handler that was installed before. Levels are written as "warning: " or "critical: " in
// front of the text, so that a test can tell an error from a remark.
class LogLines
{
public:
    LogLines()
    {
        std::lock_guard lock(mutex());
        lines().clear();
        previous() = qInstallMessageHandler(&LogLines::keep);
    }
    ~LogLines() { qInstallMessageHandler(previous()); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    QStringList all() const
    {
        std::lock_guard lock(mutex());
        return lines();
    }
    // The lines of one level ("critical", "warning", ...) that contain every given text.
    QStringList matching(const QString &level, const QStringList &texts) const
    {
        QStringList found;
        for (const QString &line : all()) {
            if (!line.startsWith(level + QStringLiteral(": ")))
                continue;
            bool hasAll = true;
            for (const QString &text : texts)
                hasAll = hasAll && line.contains(text);
            if (hasAll)
                found.append(line);
        }
        return found;
    }

private:
    static QStringList &lines()
    {
        static QStringList kept;
        return kept;
    }
    static std::mutex &mutex()
    {
        static std::mutex lock;
        return lock;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void keep(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        static const char *const levels[] = {"debug", "warning", "critical", "fatal", "info"};
        const char *level = type >= QtDebugMsg && type <= QtInfoMsg ? levels[type] : "other";
        {
            std::lock_guard lock(mutex());
            lines().append(QString::fromLatin1(level) + QStringLiteral(": ") + message);
        }
        if (QtMessageHandler handler = previous())
            handler(type, context, message);
        else
            std::fprintf(stderr, "%s: %s\n", level, qPrintable(message));
    }
};
