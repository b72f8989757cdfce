/*
 * Appends analytics events to a local file as JSON lines and uploads them in one batch. A tag
 * becomes a line that append() writes under m_fileMutex; upload() copies the lines under that
 * mutex, sends them without it, then takes it again to cut exactly those bytes from the front of
 * the file. This works because the file otherwise only grows at its end. m_uploadMutex is taken
 * before m_fileMutex, an order that new code must keep to avoid a deadlock.
 */
#include "FileAnalyticsClient.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/net/NetworkError.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLRequestDelegate.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Compact JSON writes a line break inside a string as an escape, so the closing newline is the
// only raw one and can separate events. Null attributes leave the key out; an empty set gives an
// empty object.
QByteArray eventLine(const QString &name, const AnalyticsClient::Attributes *attributes)
{
    QJsonObject event{
        {QStringLiteral("event"), name},
        {QStringLiteral("time"), Clock::current().now().toUTC().toString(Qt::ISODateWithMs)}};
    if (attributes) {
        QJsonObject values;
        for (auto it = attributes->begin(); it != attributes->end(); ++it)
            values.insert(it.key(), it.value());
        event.insert(QStringLiteral("attributes"), values);
    }
    return QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
}

// Turns an event loop on the calling thread until the one load ends.
class UploadWaiter : public URLRequestDelegate
{
public:
    void requestDidFinishLoad(URLRequest *) override { end(true); }
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override
    {
        // The status and code only: the request's fields carry the application key.
        qWarning() << "FileAnalyticsClient: upload failed, status" << request->responseStatusCode()
                   << "error" << error.code;
        end(false);
    }
    void requestDidCancelLoad(URLRequest *) override { end(false); }

    bool wait()
    {
        // The load may end inside send(), before this loop runs. quit() has no effect on a loop
        // that is not running, so exec() would then wait for an end that has already passed.
        if (!m_ended)
            m_loop.exec();
        return m_accepted;
    }

private:
    void end(bool accepted)
    {
        m_accepted = accepted;
        m_ended = true;
        m_loop.quit();
    }

    QEventLoop m_loop;
    bool m_ended = false;
    bool m_accepted = false;
};

} // namespace

FileAnalyticsClient::FileAnalyticsClient(const QString &filePath, const QString &uploadUrl)
    : m_filePath(filePath), m_uploadUrl(uploadUrl)
{}

void FileAnalyticsClient::startSession(const QString &applicationKey)
{
    // Calling this again replaces the key for later uploads; events already in the file stay and
    // go out under the new key.
    std::lock_guard lock(m_fileMutex);
    m_applicationKey = applicationKey;
    m_started = true;
}

bool FileAnalyticsClient::isSessionStarted() const
{
    std::lock_guard lock(m_fileMutex);
    return m_started;
}

void FileAnalyticsClient::tagEvent(const QString &name)
{
    append(eventLine(name, nullptr));
}

void FileAnalyticsClient::tagEvent(const QString &name, const Attributes &attributes)
{
    append(eventLine(name, &attributes));
}

void FileAnalyticsClient::append(const QByteArray &line)
{
    std::lock_guard lock(m_fileMutex);
    // Events tagged before startSession() are dropped, not queued.
    if (!m_started)
        return;

    // A damaged file would swallow the events appended to it: the first event of a session
    // checks every line of it, later ones that the last line is whole.
    QFile file(m_filePath);
    if (!m_fileChecked) {
        readEventsLocked();
        m_fileChecked = true;
    } else if (file.open(QIODevice::ReadOnly) && file.size() > 0 && file.seek(file.size() - 1) &&
               file.read(1) != "\n") {
        file.close();
        qWarning() << "FileAnalyticsClient: the events file is damaged; starting afresh";
        DamagedFile::keepAside(m_filePath);
    }
    // The size and last byte were read through this same object, and opening a QFile that is
    // already open fails, so it is closed before the append.
    file.close();
    // A missing file counts as size 0. The line must fit whole: with the cap at 4194304 bytes, a
    // line of 100 is taken at size 4194204 and dropped at 4194205.
    if (QFileInfo(m_filePath).size() + line.size() > kMaximumFileBytes) {
        if (!m_warnedFull)
            qWarning() << "FileAnalyticsClient: the events file is full; new events are dropped";
        m_warnedFull = true;
        return;
    }
    // An event that fits rearms the warning, so each stretch of being full is logged once.
    m_warnedFull = false;

    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // The permissions given here apply only when the file is created, which is why an existing one
    // is checked afterwards.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly)) {
        qWarning() << "FileAnalyticsClient: cannot open the events file:" << file.errorString();
        return;
    }
    // A file made by someone else keeps no wider rights than ours.
    if (file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))
        file.setPermissions(kOwnerOnly);
    if (file.write(line) != line.size())
        qWarning() << "FileAnalyticsClient: cannot write an event:" << file.errorString();
}

QByteArray FileAnalyticsClient::readEventsLocked()
{
    QFile file(m_filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "FileAnalyticsClient: cannot read the events file:" << file.errorString();
        return {};
    }
    const QByteArray contents = file.readAll();
    file.close();
    if (contents.isEmpty())
        return {};

    bool damaged = !contents.endsWith('\n');
    if (!damaged) {
        // The last newline is cut off first, as split() would otherwise yield an empty piece at
        // the end that fails to parse. A blank line in the middle does count as damage.
        const QList<QByteArray> lines = contents.chopped(1).split('\n');
        for (const QByteArray &line : lines) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError || !document.isObject()) {
                damaged = true;
                break;
            }
        }
    }
    if (damaged) {
        qWarning() << "FileAnalyticsClient: the events file is damaged; starting afresh";
        DamagedFile::keepAside(m_filePath);
        return {};
    }
    return contents;
}

bool FileAnalyticsClient::upload()
{
    // Held to the end, so that a second upload cannot read and send the same events before they
    // are removed.
    std::lock_guard uploadLock(m_uploadMutex);
    QString key;
    QByteArray pending;
    {
        std::lock_guard lock(m_fileMutex);
        if (!m_started || m_uploadUrl.isEmpty())
            return false;
        key = m_applicationKey;
        pending = readEventsLocked();
    }
    // Nothing to send counts as success; that includes a file that could not be read or was just
    // set aside as damaged.
    if (pending.isEmpty())
        return true;

    // Turns the lines into an array: {"a":1} and {"b":2}, each ended by a newline, become
    // [{"a":1},{"b":2}].
    const QByteArray eventsJson = '[' + pending.chopped(1).replace('\n', ',') + ']';
    if (!send(key, eventsJson))
        return false;

    std::lock_guard lock(m_fileMutex);
    removeSentLocked(pending);
    // False here does not mean that the upload failed: events tagged while it was in flight are
    // still waiting in the file.
    return QFileInfo(m_filePath).size() == 0;
}

bool FileAnalyticsClient::send(const QString &key, const QByteArray &eventsJson)
{
    // Declared before the request so that it is destroyed after it, as the request keeps a pointer
    // to it as delegate.
    UploadWaiter waiter;
    URLRequest request(m_uploadUrl, &waiter);
    request.setHttpMethod(QStringLiteral("POST"));
    request.parameters().insert(QStringLiteral("app_key"), key);
    request.parameters().insert(QStringLiteral("events"), QString::fromUtf8(eventsJson));
    // A URL that cannot be sent is reported through the delegate at once.
    request.send();
    return waiter.wait();
}

void FileAnalyticsClient::removeSentLocked(const QByteArray &sent)
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray contents = file.readAll();
    file.close();
    // Only appends happen meanwhile; anything else means the file was replaced, and its events
    // were not the ones sent.
    if (!contents.startsWith(sent))
        return;
    // If 300 bytes were sent and the file has grown to 420, the last 120 are kept.
    const QByteArray rest = contents.mid(sent.size());
    if (rest.isEmpty()) {
        QFile::remove(m_filePath);
        return;
    }
    // QSaveFile replaces the file only on commit, so a failed write leaves the old one whole, with
    // the sent events still in it.
    QSaveFile save(m_filePath);
    if (!save.open(QIODevice::WriteOnly) || save.write(rest) != rest.size() || !save.commit()) {
        qWarning() << "FileAnalyticsClient: cannot rewrite the events file";
        return;
    }
    QFile::setPermissions(m_filePath, kOwnerOnly);
}
