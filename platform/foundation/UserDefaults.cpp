#include "UserDefaults.h"

#include "Bundle.h"
#include "DamagedFile.h"

#include <QCborMap>
#include <QCborValue>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

std::mutex defaultsMutex;
UserDefaults *shared = nullptr;

// CBOR turns every integer into qint64 and every map into QVariantMap on the way back, so a
// value reads back with the same kind it was stored with.
QVariant normalized(const QVariant &value)
{
    return QCborValue::fromVariant(value).toVariant();
}

} // namespace

UserDefaults &UserDefaults::standardUserDefaults()
{
    std::lock_guard lock(defaultsMutex);
    if (shared == nullptr)
        shared = new UserDefaults(defaultStoragePath());
    return *shared;
}

void UserDefaults::setStandardStoragePath(const QString &path)
{
    std::lock_guard lock(defaultsMutex);
    if (shared == nullptr) {
        shared = new UserDefaults(path);
        return;
    }
    std::lock_guard storeLock(shared->m_mutex);
    shared->m_path = path;
    shared->load();
}

QString UserDefaults::defaultStoragePath()
{
    return QDir(Bundle::dataDirectory()).filePath(QStringLiteral("UserDefaults.cbor"));
}

UserDefaults::UserDefaults(const QString &path) : m_path(path)
{
    load();
}

QString UserDefaults::storagePath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

void UserDefaults::load()
{
    m_values.clear();
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "UserDefaults: cannot read" << m_path << file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty())
        return; // nothing to keep
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !root.isMap()) {
        // The next save would replace it and lose the account for good; kept aside, it can still
        // be mended by hand. Only the file's names are logged: it holds the account's tokens.
        const QString aside = DamagedFile::keepAside(m_path);
        qWarning() << "UserDefaults: the file" << m_path << "is damaged; starting from defaults"
                   << (aside.isNull() ? QStringLiteral("(it could not be moved aside)")
                                      : QStringLiteral("(kept as %1)").arg(aside));
        return;
    }
    m_values = root.toMap().toVariantMap();
}

bool UserDefaults::save() const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Written beside the file and renamed over it, so that a crash leaves the old file or the new
    // one, never half of one. There is no sync per change: a receive pass changes the store once
    // per message, and a sync each time made the pass a dozen times slower.
    const QString temporary = m_path + QStringLiteral(".saving");
    QFile::remove(temporary);
    QFile file(temporary);
    // The store holds the account's tokens: readable by the user only, from the first byte.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qWarning() << "UserDefaults: cannot write" << temporary << file.errorString();
        return false;
    }
    const QByteArray bytes = QCborMap::fromVariantMap(m_values).toCborValue().toCbor();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || std::rename(QFile::encodeName(temporary).constData(),
                                QFile::encodeName(m_path).constData()) != 0) {
        qWarning() << "UserDefaults: cannot save" << m_path;
        QFile::remove(temporary);
        return false;
    }
    return true;
}

void UserDefaults::reload()
{
    std::lock_guard lock(m_mutex);
    load();
}

bool UserDefaults::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.value(key);
}

void UserDefaults::setObject(const QString &key, const QVariant &value)
{
    std::lock_guard lock(m_mutex);
    if (!value.isValid() || value.isNull()) {
        if (m_values.remove(key) == 0)
            return;
    } else {
        m_values.insert(key, normalized(value));
    }
    save();
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    setObject(key, QVariant());
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return value.toString();
    default:
        return QString();
    }
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toBool();
    case QMetaType::QString: {
        // Like a text's boolValue: "YES", "true" or a leading non-zero digit.
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return false;
        const QChar c = text.at(0).toLower();
        return c == u'y' || c == u't' || (c >= u'1' && c <= u'9');
    }
    default:
        return false;
    }
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        // Out-of-range or NaN doubles would be undefined to convert; clamp them.
        const double number = value.toDouble();
        if (std::isnan(number))
            return 0;
        if (number >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (number <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(number);
    }
    case QMetaType::QString:
        return value.toString().trimmed().toLongLong();
    default:
        return 0;
    }
}

double UserDefaults::doubleForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().trimmed().toDouble();
    default:
        return 0.0;
    }
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

void UserDefaults::setString(const QString &key, const QString &value)
{
    setObject(key, value.isNull() ? QVariant() : QVariant(value));
}

void UserDefaults::setBool(const QString &key, bool value)
{
    setObject(key, value);
}

void UserDefaults::setInteger(const QString &key, qint64 value)
{
    setObject(key, value);
}

void UserDefaults::setDouble(const QString &key, double value)
{
    setObject(key, value);
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    return m_values;
}
