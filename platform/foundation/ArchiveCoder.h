#pragma once

#include "Archivable.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// The keyed fields of one archived object. While archiving, an object's encodeWithCoder() stores
// its values under keys; while unarchiving, the class's factory gets a coder holding the same
// values and reads them back. Decoding never fails: a key that is missing or holds a value of
// another kind answers the kind's default (0, false, a null text, null data, nullptr).
//
// Values come back in the archive's own kinds: every integer as qint64, every real as double,
// dictionaries as QVariantMap, lists as QVariantList, dates as UTC QDateTime and objects as
// ArchivablePtr.
class ArchiveCoder
{
public:
    ArchiveCoder() = default;
    explicit ArchiveCoder(const QVariantMap &fields);

    // nullptr stores nothing.
    void encodeObject(const ArchivablePtr &object, const QString &forKey);
    void encodeInt64(qint64 value, const QString &forKey);
    void encodeBool(bool value, const QString &forKey);
    void encodeDouble(double value, const QString &forKey);
    // A null text stores nothing; an empty one is kept.
    void encodeString(const QString &value, const QString &forKey);
    void encodeData(const QByteArray &value, const QString &forKey);
    // An invalid date stores nothing.
    void encodeDate(const QDateTime &value, const QString &forKey);
    // Texts, integers, reals, bools, data, dates, lists (QVariantList, QStringList),
    // dictionaries (QVariantMap) and objects (QVariant::fromValue(ArchivablePtr)), nested freely.
    // An invalid QVariant stores nothing; any other kind makes the whole archive fail.
    void encodeVariant(const QVariant &value, const QString &forKey);

    bool containsValueForKey(const QString &key) const;
    ArchivablePtr decodeObjectForKey(const QString &key) const;
    // The object under `forKey` when it is a T, otherwise nullptr.
    template <typename T> std::shared_ptr<T> decodeObjectOfClass(const QString &forKey) const
    {
        return std::dynamic_pointer_cast<T>(decodeObjectForKey(forKey));
    }
    qint64 decodeInt64ForKey(const QString &key) const;
    bool decodeBoolForKey(const QString &key) const;
    // Integers are numbers too and read as their real value.
    double decodeDoubleForKey(const QString &key) const;
    QString decodeStringForKey(const QString &key) const;
    QByteArray decodeDataForKey(const QString &key) const;
    QDateTime decodeDateForKey(const QString &key) const;
    // Any value as stored; an invalid QVariant when the key is missing.
    QVariant decodeVariantForKey(const QString &key) const;

    QVariantMap fields() const { return m_fields; }

private:
    QVariantMap m_fields;
};
