#pragma once

#include "platform/services/PositionSource.h"

#include <functional>
#include <memory>

// Hears the device's fixes and location errors from GeoLocationController.
class GeoLocationControllerDelegate
{
public:
    virtual ~GeoLocationControllerDelegate() = default;
    // `fromLocation` is the fix reported before, not valid for the first.
    virtual void locationUpdate(const GeoPosition & /*newLocation*/,
                                const GeoPosition & /*fromLocation*/)
    {}
    virtual void locationError(const PositionError &) {}
};

// The one owner of the device's location manager (a PositionSource), which it creates with the
// shared instance and forwards to its delegate. Created on first use under a lock and never
// freed; tests reset it and choose the source it creates.
//
// Threading: main thread only, like the source it wraps. The delegate is not owned: whoever sets
// it clears it before it goes.
class GeoLocationController : public PositionSourceDelegate
{
public:
    using SourceFactory = std::function<std::unique_ptr<PositionSource>()>;

    static GeoLocationController &sharedInstance();
    // Frees the shared instance and its source; the next sharedInstance() starts afresh (tests).
    static void resetSharedInstanceForTesting();
    // The factory the next shared instance gets its location manager from; an empty one goes
    // back to PositionSource::createDefault (tests).
    static void setSourceFactoryForTesting(SourceFactory factory);

    ~GeoLocationController() override;

    PositionSource &locationManager() const { return *m_locationManager; }
    GeoLocationControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(GeoLocationControllerDelegate *delegate) { m_delegate = delegate; }

    void positionSourceDidUpdate(PositionSource *source, const GeoPosition &position,
                                 const GeoPosition &previous) override;
    void positionSourceDidFail(PositionSource *source, const PositionError &error) override;

private:
    explicit GeoLocationController(std::unique_ptr<PositionSource> locationManager);

    std::unique_ptr<PositionSource> m_locationManager;
    GeoLocationControllerDelegate *m_delegate = nullptr;
};
