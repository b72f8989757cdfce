#pragma once

#include "PositionSource.h"

#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

// A banner ad network's SDK as the ad manager sees it: started once with the build's ids, given
// targeting values and, while the user shares the location, the device's position. Its banners
// (BannerClient) send what it holds with every banner request, as the networks' own SDKs do.
//
// There are two: the one behind the "smaato" and "smaato-iad" banners, and the one behind
// "mobclix".
//
// Threading: every member may be called from any thread.
class AdNetworkSdk
{
public:
    static AdNetworkSdk &soma();
    static AdNetworkSdk &mobclix();
    // Both SDKs back to "never started" (tests).
    static void resetForTesting();

    // Starts the SDK with its ids ("publisher_id", "adspace_id" or "application_id"); a second
    // start only counts.
    void start(const QVariantMap &ids);
    bool isStarted() const;
    int startCount() const;

    void setLoggingEnabled(bool enabled);
    bool isLoggingEnabled() const;
    // The SDK's own position lookup; the application passes fixes itself instead.
    void setLocationServicesEnabled(bool enabled);
    bool locationServicesEnabled() const;
    // The position sent with banner requests; nothing clears it.
    void setLastLocation(const std::optional<GeoPosition> &position);
    std::optional<GeoPosition> lastLocation() const;
    int locationUpdateCount() const;

    // Targeting ("country", "zip", "gender", "age"); an empty value removes the key.
    void setTargeting(const QString &key, const QVariant &value);
    QVariantMap targeting() const;

    // What a banner request of this SDK carries: its ids, its targeting and the last location
    // ("lat", "lon"); empty before the start.
    QVariantMap requestParameters() const;

private:
    AdNetworkSdk() = default;
    void reset();

    mutable std::mutex m_mutex;
    QVariantMap m_ids;
    int m_startCount = 0;
    bool m_logging = true;
    bool m_locationServices = true;
    std::optional<GeoPosition> m_lastLocation;
    int m_locationUpdates = 0;
    QVariantMap m_targeting;
};
