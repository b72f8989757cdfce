#pragma once

#include <QByteArray>
#include <QIODevice>

// A request body that can be read through once and not rewound. Qt's HTTP stack resends a
// request by itself when the connection closes before any byte of the reply, rewinding the body
// to do so; this device refuses to rewind, so such a request fails (ContentReSendError) instead
// of reaching the server a second time. It must be sent with a Content-Length and
// QNetworkRequest::DoNotBufferUploadDataAttribute, or Qt buffers it into a rewindable copy.
//
// The one resend it allows is the answer to an authentication challenge: the server refused the
// request, and it goes out again with credentials. allowRewind() permits rewinding until the body
// is read again; an empty body is never read, so it stays rewindable for the rest of that load.
//
// Threading: read by the network access manager on the thread that sends the request.
class OneShotUploadDevice : public QIODevice
{
public:
    // Opens itself for reading.
    explicit OneShotUploadDevice(const QByteArray &data, QObject *parent = nullptr);

    // The server answered with a challenge that is being answered with credentials.
    void allowRewind() { m_rewindAllowed = true; }

    bool isSequential() const override { return true; }
    bool reset() override;
    bool seek(qint64 /*position*/) override { return false; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char * /*data*/, qint64 /*maxSize*/) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_position = 0;
    bool m_rewindAllowed = false;
};
