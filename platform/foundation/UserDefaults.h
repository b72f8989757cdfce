#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <mutex>

// The application's typed key-value store. Values keep their types exactly (64-bit integers,
// booleans, doubles, texts, data, dates, dictionaries and lists) because the file is CBOR, not
// text. Every change is written at once and renamed into place, so a crash never leaves half a
// file; a corrupt file reads as empty and is replaced by the next write. Safe from any thread.
class UserDefaults
{
public:
    static UserDefaults &standardUserDefaults();
    // Points the shared store at another file and reloads it (tests, second instances).
    static void setStandardStoragePath(const QString &path);
    // "<data folder>/UserDefaults.cbor"; see Bundle::dataDirectory.
    static QString defaultStoragePath();

    explicit UserDefaults(const QString &path);

    QString storagePath() const;

    bool contains(const QString &key) const;
    QVariant objectForKey(const QString &key) const;
    // A null or invalid value removes the key.
    void setObject(const QString &key, const QVariant &value);
    void removeObjectForKey(const QString &key);

    // Typed reads answer 0, NO, null or empty for an absent key or one of another type.
    QString stringForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;

    void setString(const QString &key, const QString &value); // null removes
    void setBool(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);

    QVariantMap dictionaryRepresentation() const;
    // Re-reads the file, dropping what is in memory.
    void reload();

private:
    void load();
    bool save() const;

    mutable std::mutex m_mutex;
    QString m_path;
    QVariantMap m_values;
};
