/*
 * Keeps an object's values in one map from key to QVariant and gives them back by kind. The encode
 * methods write into the map, replacing what the key held before. The typed decode methods check
 * the stored type before they convert, because QVariant's own conversions would, for example, turn
 * the text "12" into a number. A value of the wrong kind therefore reads like a missing key.
 */
#include "ArchiveCoder.h"

ArchiveCoder::ArchiveCoder(const QVariantMap &fields) : m_fields(fields)
{}

// A null object also removes what was stored under the key earlier, so encoding again never leaves
// a stale object behind.
void ArchiveCoder::encodeObject(const ArchivablePtr &object, const QString &forKey)
{
    if (object)
        m_fields.insert(forKey, QVariant::fromValue(object));
    else
        m_fields.remove(forKey);
}

void ArchiveCoder::encodeInt64(qint64 value, const QString &forKey)
{
    m_fields.insert(forKey, QVariant(value));
}

void ArchiveCoder::encodeBool(bool value, const QString &forKey)
{
    m_fields.insert(forKey, QVariant(value));
}

void ArchiveCoder::encodeDouble(double value, const QString &forKey)
{
    m_fields.insert(forKey, QVariant(value));
}

void ArchiveCoder::encodeString(const QString &value, const QString &forKey)
{
    // Tests for null, not for empty: an empty text keeps its key and so stays distinct from a
    // missing one.
    if (value.isNull())
        m_fields.remove(forKey);
    else
        m_fields.insert(forKey, QVariant(value));
}

// Empty and null data are stored too, so containsValueForKey() answers true afterwards.
void ArchiveCoder::encodeData(const QByteArray &value, const QString &forKey)
{
    m_fields.insert(forKey, QVariant(value));
}

void ArchiveCoder::encodeDate(const QDateTime &value, const QString &forKey)
{
    // Keeps the instant but not the zone: 12:00 at UTC+2 is stored as 10:00 UTC.
    if (value.isValid())
        m_fields.insert(forKey, QVariant(value.toUTC()));
    else
        m_fields.remove(forKey);
}

void ArchiveCoder::encodeVariant(const QVariant &value, const QString &forKey)
{
    if (value.isValid())
        m_fields.insert(forKey, value);
    else
        m_fields.remove(forKey);
}

bool ArchiveCoder::containsValueForKey(const QString &key) const
{
    return m_fields.contains(key);
}

ArchivablePtr ArchiveCoder::decodeObjectForKey(const QString &key) const
{
    const QVariant value = m_fields.value(key);
    if (value.metaType() != QMetaType::fromType<ArchivablePtr>())
        return nullptr;
    return value.value<ArchivablePtr>();
}

// Takes both integer widths but no other kind: a stored 3.0 or true reads as 0.
qint64 ArchiveCoder::decodeInt64ForKey(const QString &key) const
{
    const QVariant value = m_fields.value(key);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    default:
        return 0;
    }
}

bool ArchiveCoder::decodeBoolForKey(const QString &key) const
{
    const QVariant value = m_fields.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

double ArchiveCoder::decodeDoubleForKey(const QString &key) const
{
    const QVariant value = m_fields.value(key);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toDouble();
    default:
        return 0.0;
    }
}

QString ArchiveCoder::decodeStringForKey(const QString &key) const
{
    const QVariant value = m_fields.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QByteArray ArchiveCoder::decodeDataForKey(const QString &key) const
{
    const QVariant value = m_fields.value(key);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

QDateTime ArchiveCoder::decodeDateForKey(const QString &key) const
{
    const QVariant value = m_fields.value(key);
    // Converts again because a date that came in through the constructor or encodeVariant() was
    // not turned into UTC by this class.
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime().toUTC() : QDateTime();
}

QVariant ArchiveCoder::decodeVariantForKey(const QString &key) const
{
    return m_fields.value(key);
}
