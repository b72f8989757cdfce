/*
 * Keeps the ids, targeting values and last position of two process-wide objects, and merges them
 * into one map in requestParameters(). The accessors hold the object's mutex for the whole call,
 * so that map reflects one consistent state. Targeting and position may be set before start(), but
 * requestParameters() stays empty until start() has run.
 */
#include "AdNetworkSdk.h"

AdNetworkSdk &AdNetworkSdk::soma()
{
    // Allocated on first use and never deleted, so it stays usable while other statics are
    // destroyed at exit.
    static AdNetworkSdk *sdk = new AdNetworkSdk;
    return *sdk;
}

AdNetworkSdk &AdNetworkSdk::mobclix()
{
    static AdNetworkSdk *sdk = new AdNetworkSdk;
    return *sdk;
}

void AdNetworkSdk::resetForTesting()
{
    soma().reset();
    mobclix().reset();
}

void AdNetworkSdk::reset()
{
    std::lock_guard lock(m_mutex);
    m_ids.clear();
    m_startCount = 0;
    m_logging = true;
    m_locationServices = true;
    m_lastLocation.reset();
    m_locationUpdates = 0;
    m_targeting.clear();
}

void AdNetworkSdk::start(const QVariantMap &ids)
{
    std::lock_guard lock(m_mutex);
    // Only the call that finds the count at 0 stores its ids; a second start with other ids raises
    // the count to 2 and leaves the first ids in place.
    if (m_startCount++ == 0)
        m_ids = ids;
}

bool AdNetworkSdk::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_startCount > 0;
}

int AdNetworkSdk::startCount() const
{
    std::lock_guard lock(m_mutex);
    return m_startCount;
}

void AdNetworkSdk::setLoggingEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_logging = enabled;
}

bool AdNetworkSdk::isLoggingEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_logging;
}

void AdNetworkSdk::setLocationServicesEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_locationServices = enabled;
}

bool AdNetworkSdk::locationServicesEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_locationServices;
}

void AdNetworkSdk::setLastLocation(const std::optional<GeoPosition> &position)
{
    std::lock_guard lock(m_mutex);
    // An empty optional or a position not marked valid resets the stored one, and the count rises
    // only for positions that are kept.
    m_lastLocation = position && position->valid ? position : std::nullopt;
    if (m_lastLocation)
        ++m_locationUpdates;
}

std::optional<GeoPosition> AdNetworkSdk::lastLocation() const
{
    std::lock_guard lock(m_mutex);
    return m_lastLocation;
}

int AdNetworkSdk::locationUpdateCount() const
{
    std::lock_guard lock(m_mutex);
    return m_locationUpdates;
}

void AdNetworkSdk::setTargeting(const QString &key, const QVariant &value)
{
    std::lock_guard lock(m_mutex);
    // A number 0 has the text "0" and is kept, while a value without a string form, such as a map,
    // removes the key.
    if (!value.isValid() || value.toString().isEmpty())
        m_targeting.remove(key);
    else
        m_targeting.insert(key, value);
}

QVariantMap AdNetworkSdk::targeting() const
{
    std::lock_guard lock(m_mutex);
    return m_targeting;
}

QVariantMap AdNetworkSdk::requestParameters() const
{
    std::lock_guard lock(m_mutex);
    if (m_startCount == 0)
        return {};
    // Later inserts replace earlier ones: targeting wins over an id of the same name, and "lat"
    // and "lon" win over both.
    QVariantMap parameters = m_ids;
    for (auto it = m_targeting.cbegin(); it != m_targeting.cend(); ++it)
        parameters.insert(it.key(), it.value());
    if (m_lastLocation) {
        // Fixed notation with six decimals: 52.5 becomes "52.500000", without an exponent.
        parameters.insert(QStringLiteral("lat"), QString::number(m_lastLocation->latitude, 'f', 6));
        parameters.insert(QStringLiteral("lon"),
                          QString::number(m_lastLocation->longitude, 'f', 6));
    }
    return parameters;
}
