#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Standard Base64 (RFC 4648: "+", "/" and "=" padding), without line breaks.
class Base64
{
public:
    // Nothing when the text is not ASCII or its length is not a multiple of 4. The trailing "="
    // characters are dropped and the remaining n characters give n * 3 / 4 bytes. A character
    // outside the alphabet (a line break included) counts as zero bits; that is logged, since the
    // data is then damaged.
    static std::optional<QByteArray> decode(const QString &text);
    static QString encode(const QByteArray &data);
};
