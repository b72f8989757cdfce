#include "QZLocationMgr.h"

#include "Classes/shell/settings/Settings.h"
#include "LocationHooks.h"
#include "platform/foundation/NotificationCenter.h"

#include <QDebug>
#include <QRegularExpression>

#include <mutex>

const QString QZLocationMgr::kSettingsInitializerRefreshNotification =
    QStringLiteral("settings_initializer_refresh");

namespace {

std::mutex locationManagerMutex;
QZLocationMgr *sharedManager = nullptr;

// The number a setting's text starts with, as the server's number texts are read: leading
// spaces, a sign, digits with a fraction and an exponent; 0 when the text starts otherwise.
double leadingNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

// A server-initialised setting's number, or `fallback` when the server sent none.
double initializedNumber(const char *name, double fallback)
{
    const QString text =
        Settings::sharedInstance().getInitializedSettingForKey(QLatin1String(name));
    return text.isNull() ? fallback : leadingNumber(text);
}

} // namespace

QZLocationMgr &QZLocationMgr::sharedInstance()
{
    std::lock_guard lock(locationManagerMutex);
    if (!sharedManager)
        sharedManager = new QZLocationMgr;
    return *sharedManager;
}

void QZLocationMgr::resetSharedInstanceForTesting()
{
    std::lock_guard lock(locationManagerMutex);
    delete sharedManager;
    sharedManager = nullptr;
}

QZLocationMgr::QZLocationMgr()
{
    refreshSettings(nullptr);
    NotificationCenter::defaultCenter().addObserver(
        this, kSettingsInitializerRefreshNotification,
        [this](const Notification &notification) { refreshSettings(&notification); });
    GeoLocationController::sharedInstance().setDelegate(this);
}

QZLocationMgr::~QZLocationMgr()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    GeoLocationController &controller = GeoLocationController::sharedInstance();
    if (controller.delegate() == this)
        controller.setDelegate(nullptr);
}

void QZLocationMgr::setDistanceFunction(DistanceFunction distance)
{
    m_distance = std::move(distance);
}

void QZLocationMgr::trackLocation(bool track)
{
    PositionSource &manager = GeoLocationController::sharedInstance().locationManager();
    if (track) {
        manager.startUpdates();
        return;
    }
    manager.stopUpdates();
    // The position is kept only while it is being shared.
    Settings &settings = Settings::sharedInstance();
    settings.setCurrentLatitude(QString());
    settings.setCurrentLongitude(QString());
}

void QZLocationMgr::refreshSettings(const Notification *)
{
    m_refreshRosterDistance = initializedNumber("LocationDistance", kDefaultRefreshRosterDistance);
    m_refreshRosterInterval =
        initializedNumber("LocationTimer", kDefaultRefreshRosterInterval / 60.0) * 60.0;
}

void QZLocationMgr::locationUpdate(const GeoPosition &newLocation, const GeoPosition &)
{
    Settings &settings = Settings::sharedInstance();
    settings.setCurrentLatitude(QString::asprintf("%lf", newLocation.latitude));
    settings.setCurrentLongitude(QString::asprintf("%lf", newLocation.longitude));
    m_userAllowedLocation = true;

    // The first fix only sets the reference point, whatever the thresholds say.
    if (!m_lastLocationReported.valid) {
        m_lastLocationReported = newLocation;
        return;
    }
    const double distance = m_distance ? m_distance(m_lastLocationReported, newLocation)
                                       : distanceBetween(m_lastLocationReported, newLocation);

    if (!(distance > m_refreshRosterDistance))
        return;
    if (m_lastRosterRefresh != 0.0 &&
        !(newLocation.timestamp - m_lastRosterRefresh > m_refreshRosterInterval))
        return;

    m_lastRosterRefresh = newLocation.timestamp;
    m_lastLocationReported = newLocation;
    refreshRoster();
    // Third parties hear the position only while the user shares it.
    if (settings.shareMyLocation())
        LocationHooks::shared()->updateAdLocation(newLocation);
}

void QZLocationMgr::locationError(const PositionError &error)
{
    // A source repeats a lasting failure on every attempt; the log hears it once.
    if (error.description != m_lastError || m_lastError.isNull())
        qWarning().noquote() << "Location error" << error.domain << error.code << error.description;
    m_lastError = error.description;
    if (error.isDenied())
        m_userAllowedLocation = false;
}

void QZLocationMgr::refreshRoster()
{
    if (!Settings::sharedInstance().shareMyLocation())
        return;
    for (const LocationHooks::ChatServiceEntry &service : LocationHooks::shared()->chatServices()) {
        if (service.serviceId == 0 && !service.isDisabled && service.isReady) {
            if (service.getFullRoster)
                service.getFullRoster();
            return;
        }
    }
}
