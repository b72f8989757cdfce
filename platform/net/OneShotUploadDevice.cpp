/*
 * Serves a byte array front to back as a sequential device, tracking the position itself and
 * dropping the permission to rewind whenever bytes are handed out.
 */
#include "OneShotUploadDevice.h"

#include <algorithm>
#include <cstring>

OneShotUploadDevice::OneShotUploadDevice(const QByteArray &data, QObject *parent)
    : QIODevice(parent), m_data(data)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 OneShotUploadDevice::bytesAvailable() const
{
    return m_data.size() - m_position + QIODevice::bytesAvailable();
}

bool OneShotUploadDevice::reset()
{
    if (!m_rewindAllowed)
        return false;
    m_position = 0;
    return true;
}

qint64 OneShotUploadDevice::readData(char *data, qint64 maxSize)
{
    // The end of a sequential device is told by -1.
    if (m_position >= m_data.size())
        return -1;
    m_rewindAllowed = false;
    // With 10 bytes, position 8 and maxSize 4, this gives 2; the next call returns -1.
    const qint64 count = std::min(maxSize, m_data.size() - m_position);
    std::memcpy(data, m_data.constData() + m_position, size_t(count));
    m_position += count;
    return count;
}
