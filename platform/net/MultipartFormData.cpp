/*
 * Builds the body as one growing byte array: fields and files both become a header block that
 * appendPart() frames with the boundary, and body() adds the closing line to a copy, so parts can
 * still be appended afterwards.
 */
#include "MultipartFormData.h"

#include <QRandomGenerator>

#include <array>

namespace {

// RFC 7578 section 2: a quote, CR or LF inside a field or file name is percent-encoded.
QByteArray quotedName(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    // The name `a"b` becomes `a%22b`, so it cannot end the quoted text early.
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

QByteArray randomBoundary()
{
    // 24 random bytes in Base64: 32 characters that never need quoting inside the quotes.
    std::array<quint32, 6> random{};
    QRandomGenerator::global()->fillRange(random.data(), random.size());
    const QByteArray bytes(reinterpret_cast<const char *>(random.data()),
                           qsizetype(random.size() * sizeof(quint32)));
    // The prefix has 15 characters, which makes 47 in all, within the 70 that RFC 2046 allows.
    return "boundary_.oOo._" + bytes.toBase64();
}

} // namespace

MultipartFormData::MultipartFormData() : m_boundary(randomBoundary())
{}

// The boundary is used unchecked: it must not occur in the data or contain a quote.
MultipartFormData::MultipartFormData(const QByteArray &boundary) : m_boundary(boundary)
{}

void MultipartFormData::appendField(const QString &name, const QByteArray &value)
{
    appendPart("Content-Disposition: form-data; name=" + quotedName(name) + "\r\n", value);
}

void MultipartFormData::appendFile(const QString &name, const QString &fileName,
                                   const QString &mimeType, const QByteArray &data)
{
    QByteArray type =
        mimeType.isEmpty() ? QByteArrayLiteral("application/octet-stream") : mimeType.toUtf8();
    // A line break would start a header of the caller's making.
    type.replace('\r', QByteArray()).replace('\n', QByteArray());
    appendPart("Content-Disposition: form-data; name=" + quotedName(name) +
                   "; filename=" + quotedName(fileName) + "\r\nContent-Type: " + type + "\r\n",
               data);
}

void MultipartFormData::appendPart(const QByteArray &headers, const QByteArray &data)
{
    // The 8 covers the leading "--" and three CRLF pairs.
    m_parts.reserve(m_parts.size() + m_boundary.size() + headers.size() + data.size() + 8);
    m_parts += "--" + m_boundary + "\r\n" + headers + "\r\n";
    m_parts += data;
    m_parts += "\r\n";
}

QByteArray MultipartFormData::contentType() const
{
    return "multipart/form-data; boundary=\"" + m_boundary + '"';
}

QByteArray MultipartFormData::body() const
{
    // Without parts, this is just the closing line.
    return m_parts + "--" + m_boundary + "--\r\n";
}
