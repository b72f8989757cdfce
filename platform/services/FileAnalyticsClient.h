#pragma once

#include "AnalyticsClient.h"

#include <QByteArray>
#include <QString>

#include <mutex>

// The application's analytics client. Events are kept in a local file, one JSON object per line
// ({"event": name, "attributes": {...}, "time": UTC ISO 8601}), so that they survive until an
// upload is accepted. The file is readable and writable by its owner only (0600) and every event
// is appended as one whole line in one write.
//
// upload() POSTs the events as a multipart form to the upload URL: "app_key" (the session's
// key) and "events" (a JSON array of the event objects). Only after the endpoint answered with a
// success status are those events removed from the file; events tagged while the upload was in
// flight stay for the next one. Without a started session, or with no URL, nothing is sent.
//
// A file that cannot be read as events (a line that is not a JSON object, or a torn last line)
// is kept aside with DamagedFile and recording starts afresh in a new file. The application key
// is never logged.
//
// The file is capped at kMaximumFileBytes: while it is full, new events are dropped (with one
// warning) rather than letting an endpoint that never answers fill the disk.
//
// Threading: every member may be called from any thread. upload() blocks its caller while it
// turns an event loop of its own on that thread until the endpoint answers; tags from other
// threads are not held up by it. Uploads from several threads run one at a time.
class FileAnalyticsClient : public AnalyticsClient
{
public:
    static constexpr qint64 kMaximumFileBytes = 4 * 1024 * 1024;

    FileAnalyticsClient(const QString &filePath, const QString &uploadUrl);

    void startSession(const QString &applicationKey) override;
    void tagEvent(const QString &name) override;
    void tagEvent(const QString &name, const Attributes &attributes) override;
    bool upload() override;

    QString filePath() const { return m_filePath; }
    bool isSessionStarted() const;

private:
    void append(const QByteArray &line);
    // The file's whole lines, after keeping a damaged file aside (which answers none).
    // Callers hold m_fileMutex.
    QByteArray readEventsLocked();
    bool send(const QString &key, const QByteArray &eventsJson);
    // Drops `sent` from the start of the file if it is still there. Callers hold m_fileMutex.
    void removeSentLocked(const QByteArray &sent);

    const QString m_filePath;
    const QString m_uploadUrl;

    mutable std::mutex m_fileMutex;
    QString m_applicationKey;
    bool m_started = false;
    bool m_warnedFull = false;
    // Whether this client has checked the whole file since it started.
    bool m_fileChecked = false;

    // Held for a whole upload, never together with a wait on m_fileMutex's holder.
    std::mutex m_uploadMutex;
};
