#pragma once

#include <QByteArray>
#include <QString>

// A multipart/form-data body (RFC 7578) written out whole, in the layout QHttpMultiPart gives it
// ("--boundary", CRLF, part headers, CRLF, body, CRLF for each part, then "--boundary--" CRLF), so
// that the server sees the same bytes while the request sends them from a device of its own.
//
// A value type; not shared between threads.
class MultipartFormData
{
public:
    // A fresh random boundary, as QHttpMultiPart makes one.
    MultipartFormData();
    explicit MultipartFormData(const QByteArray &boundary);

    // One field: its value as it stands (callers pass UTF-8 text).
    void appendField(const QString &name, const QByteArray &value);
    // One file part; an empty MIME type is sent as "application/octet-stream".
    void appendFile(const QString &name, const QString &fileName, const QString &mimeType,
                    const QByteArray &data);

    QByteArray boundary() const { return m_boundary; }
    // The request's Content-Type, with the boundary quoted (RFC 2046 section 5.1.1).
    QByteArray contentType() const;
    // The parts so far and the closing boundary.
    QByteArray body() const;

private:
    void appendPart(const QByteArray &headers, const QByteArray &data);

    QByteArray m_boundary;
    QByteArray m_parts;
};
