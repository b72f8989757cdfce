#pragma once

#include "GeoLocationController.h"

#include <QString>

#include <functional>

struct Notification;

// The rules of the location service. While tracking runs it keeps the latest coordinates in the
// settings (the requests that carry the position read them there) and, when the device has moved
// farther than `refreshRosterDistance` from the last reference point and more than
// `refreshRosterInterval` seconds after the last refresh, asks the built-in chat service for a
// fresh nearby roster and hands the position to the ad manager.
//
// Privacy: the position reaches the ad manager and the roster request only while the user shares
// the location, and the stored coordinates are cleared when tracking stops.
//
// Created on first use under a lock and never freed; it then observes the settings refresh and
// becomes the delegate of GeoLocationController. Threading: main thread only.
class QZLocationMgr : public GeoLocationControllerDelegate
{
public:
    // Posted by the settings initialisation after each run; re-reads the thresholds.
    static const QString kSettingsInitializerRefreshNotification;
    static constexpr double kDefaultRefreshRosterDistance = 500.0;
    static constexpr double kDefaultRefreshRosterInterval = 300.0;

    using DistanceFunction = std::function<double(const GeoPosition &, const GeoPosition &)>;

    static QZLocationMgr &sharedInstance();
    // Frees the shared instance; the next sharedInstance() starts afresh (tests).
    static void resetSharedInstanceForTesting();

    ~QZLocationMgr() override;

    // Starts (YES) or stops (NO) the location manager's updates; stopping forgets the stored
    // coordinates.
    void trackLocation(bool track);
    // Re-reads the two thresholds from the server-initialised settings.
    void refreshSettings(const Notification *notification = nullptr);
    // Asks the first ready, enabled built-in service (id 0) for its full roster while the user
    // shares the location.
    void refreshRoster();

    void locationUpdate(const GeoPosition &newLocation, const GeoPosition &fromLocation) override;
    void locationError(const PositionError &error) override;

    bool userAllowedLocation() const { return m_userAllowedLocation; }
    void setUserAllowedLocation(bool allowed) { m_userAllowedLocation = allowed; }
    QString lastError() const { return m_lastError; }
    // Nothing sets it; kept for its readers.
    QString lastDescription() const { return m_lastDescription; }
    double lastRosterRefresh() const { return m_lastRosterRefresh; }
    GeoPosition lastLocationReported() const { return m_lastLocationReported; }
    double refreshRosterDistance() const { return m_refreshRosterDistance; }
    double refreshRosterInterval() const { return m_refreshRosterInterval; }

    // Measures the distance between fixes (tests); an empty function restores distanceBetween.
    void setDistanceFunction(DistanceFunction distance);

private:
    QZLocationMgr();

    bool m_userAllowedLocation = false;
    QString m_lastError;
    QString m_lastDescription;
    double m_lastRosterRefresh = 0.0;
    GeoPosition m_lastLocationReported;
    double m_refreshRosterDistance = kDefaultRefreshRosterDistance;
    double m_refreshRosterInterval = kDefaultRefreshRosterInterval;
    DistanceFunction m_distance;
};
