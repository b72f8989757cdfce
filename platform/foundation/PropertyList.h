#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Property lists in the platform's two formats. Reading takes XML ("<plist>") and binary
// ("bplist00") lists and answers QVariant trees: dictionaries as QVariantMap, arrays as
// QVariantList, strings as QString, integers as qint64, reals as double, booleans as bool, data as
// QByteArray and dates as UTC QDateTime. Anything malformed reads as an invalid QVariant.
// Writing produces XML property lists.
class PropertyList
{
public:
    static QVariant read(const QByteArray &bytes);
    static QVariant readFile(const QString &path);
    // An empty result means the value holds something a property list cannot carry.
    static QByteArray writeXml(const QVariant &value);
    static bool writeFile(const QString &path, const QVariant &value);
};
