/*
 * Owns one position source and relays its fixes and failures to a single optional delegate. The
 * first sharedInstance() call picks the source and connects it; reports that arrive while no
 * delegate is set are dropped.
 */
#include "GeoLocationController.h"

#include <mutex>

namespace {

std::mutex geoLocationMutex;
GeoLocationController *sharedController = nullptr;
GeoLocationController::SourceFactory sourceFactory;

} // namespace

GeoLocationController &GeoLocationController::sharedInstance()
{
    std::lock_guard lock(geoLocationMutex);
    if (!sharedController) {
        // A test factory takes precedence over the platform's default source.
        std::unique_ptr<PositionSource> source =
            sourceFactory ? sourceFactory() : PositionSource::createDefault();
        // Either route may yield null, and the constructor uses the source without a null check.
        if (!source)
            source = PositionSource::createUnavailable(QString());
        sharedController = new GeoLocationController(std::move(source));
    }
    return *sharedController;
}

void GeoLocationController::resetSharedInstanceForTesting()
{
    std::lock_guard lock(geoLocationMutex);
    // Deleting under the lock keeps sharedInstance() from handing out the old object meanwhile.
    delete sharedController;
    sharedController = nullptr;
}

void GeoLocationController::setSourceFactoryForTesting(SourceFactory factory)
{
    std::lock_guard lock(geoLocationMutex);
    sourceFactory = std::move(factory);
}

GeoLocationController::GeoLocationController(std::unique_ptr<PositionSource> locationManager)
    : m_locationManager(std::move(locationManager))
{
    m_locationManager->setDelegate(this);
}

GeoLocationController::~GeoLocationController()
{
    // Detached first, because the source is destroyed after this body and must not call back into
    // a controller that is going away.
    m_locationManager->setDelegate(nullptr);
}

void GeoLocationController::positionSourceDidUpdate(PositionSource *, const GeoPosition &position,
                                                    const GeoPosition &previous)
{
    if (m_delegate)
        m_delegate->locationUpdate(position, previous);
}

void GeoLocationController::positionSourceDidFail(PositionSource *, const PositionError &error)
{
    if (m_delegate)
        m_delegate->locationError(error);
}
