/*
 * Describes the simulated device and keeps its identifier. The facts start as the phone or pad set
 * chosen from the environment, and one mutex guards them together with the orientation and the
 * identifier. The identifier comes from memory, then from the data folder, and is generated and
 * saved when neither has a valid one.
 */
#include "Device.h"

#include "Bundle.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

Device &Device::current()
{
    static auto *device = new Device;
    return *device;
}

Device::Device()
{
    // Case does not matter, and a value other than "ipad", or none, selects the phone.
    const bool pad =
        qEnvironmentVariable("KOLVO_DEVICE").compare(u"ipad", Qt::CaseInsensitive) == 0;
    m_facts = pad ? padFacts() : phoneFacts();
}

Device::Facts Device::phoneFacts()
{
    return {Idiom::Phone,          QStringLiteral("iPhone"), QStringLiteral("iPhone OS"),
            QStringLiteral("4.3"), QSize(320, 480),          2.0};
}

Device::Facts Device::padFacts()
{
    return {Idiom::Pad,
            QStringLiteral("iPad"),
            QStringLiteral("iPhone OS"),
            QStringLiteral("4.3"),
            QSize(768, 1024),
            1.0};
}

Device::Facts Device::facts() const
{
    std::lock_guard lock(m_mutex);
    return m_facts;
}

void Device::setFacts(const Facts &facts)
{
    std::lock_guard lock(m_mutex);
    m_facts = facts;
}

QSize Device::screenSize() const
{
    std::lock_guard lock(m_mutex);
    // The facts hold the portrait size, so 320×480 becomes 480×320 in landscape. Size and
    // orientation are read under one lock; calling facts() or orientation() here would deadlock,
    // as the mutex is not recursive.
    return isLandscape(m_orientation) ? m_facts.screenSize.transposed() : m_facts.screenSize;
}

Device::Orientation Device::orientation() const
{
    std::lock_guard lock(m_mutex);
    return m_orientation;
}

void Device::setOrientation(Orientation orientation)
{
    std::lock_guard lock(m_mutex);
    m_orientation = orientation;
}

bool Device::isLandscape(Orientation orientation)
{
    return orientation == Orientation::LandscapeLeft || orientation == Orientation::LandscapeRight;
}

void Device::resetIdentifierForTesting()
{
    std::lock_guard lock(m_mutex);
    // The file stays, so the next call returns the same identifier unless the data folder has
    // changed.
    m_uniqueIdentifier.clear();
}

QString Device::uniqueIdentifier() const
{
    std::lock_guard lock(m_mutex);
    if (!m_uniqueIdentifier.isEmpty())
        return m_uniqueIdentifier;
    const QString path = QDir(Bundle::dataDirectory()).filePath(QStringLiteral("device-id"));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Trimming accepts a trailing newline. Content that is not 40 lower-case hexadecimal
        // digits is ignored, and a new identifier is then written over it.
        const QString stored = QString::fromLatin1(file.readAll()).trimmed();
        static const QRegularExpression valid(QStringLiteral("^[0-9a-f]{40}$"));
        if (valid.match(stored).hasMatch()) {
            // A file written before it was made owner-only.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            m_uniqueIdentifier = stored;
            return m_uniqueIdentifier;
        }
    }
    QByteArray seed(32, Qt::Uninitialized);
    // Eight 32-bit words fill the 32 bytes. The SHA-1 digest has 20 bytes, hence the 40 digits
    // that the pattern above accepts.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(seed.data()), 8);
    m_uniqueIdentifier =
        QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex());
    // The new content replaces the file on commit, so an interrupted write leaves no partial
    // identifier. If saving fails, the identifier still holds for this process.
    QSaveFile out(path);
    // The device's identity is the user's alone, from the first byte.
    if (out.open(QIODevice::WriteOnly) &&
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.write(m_uniqueIdentifier.toLatin1());
        out.commit();
    }
    return m_uniqueIdentifier;
}
