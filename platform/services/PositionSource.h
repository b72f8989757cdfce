#pragma once

#include <QString>

#include <memory>

// The device's position. A source follows the position while started and reports each fix,
// with the fix before it, to its delegate; failures are reported with the error domain and codes
// that the callers compare (kErrorDomain, code kErrorDenied when the user or the system refuses
// access). With no way to learn the position, a source reports "denied" when started.
//
// Threading: main thread only. Sources report on the thread that created them.

// One fix: degrees, and its time stamp in seconds since 1970. A default fix is not valid.
struct GeoPosition
{
    double latitude = 0.0;
    double longitude = 0.0;
    double timestamp = 0.0;
    bool valid = false;

    static GeoPosition at(double latitude, double longitude, double timestamp)
    {
        return {latitude, longitude, timestamp, true};
    }
};

struct PositionError
{
    QString domain;
    int code = 0;
    QString description;

    bool isDenied() const;
};

// Metres between two fixes along the earth's surface (great circle on the mean radius).
double distanceBetween(const GeoPosition &from, const GeoPosition &to);

class PositionSource;

// Hears a source's fixes and failures. The source's owner is its delegate or clears it.
class PositionSourceDelegate
{
public:
    virtual ~PositionSourceDelegate() = default;
    // `previous` is the fix reported before this one, not valid for the first.
    virtual void positionSourceDidUpdate(PositionSource *, const GeoPosition & /*position*/,
                                         const GeoPosition & /*previous*/)
    {}
    virtual void positionSourceDidFail(PositionSource *, const PositionError &) {}
};

class PositionSource
{
public:
    static const QString kErrorDomain;
    // The position is not known yet (a temporary failure; updates go on).
    static constexpr int kErrorLocationUnknown = 0;
    // Access refused, or no way to learn the position on this machine.
    static constexpr int kErrorDenied = 1;
    // The environment setting that names an NMEA log to replay as a simulated walk.
    static const char *const kNmeaLogVariable;

    // Whether the source may learn the position, as far as it knows: not determined until its
    // first fix or refusal, then authorized or denied (a later fix or refusal changes it again).
    enum class Authorization { NotDetermined, Denied, Authorized };

    virtual ~PositionSource() = default;

    // The source for this machine: the NMEA log named by KOLVO_NMEA_LOG when set (a log that
    // cannot be opened gives no position), else the desktop's default positioning source, else
    // none. Never null: without a source, starting reports "denied".
    static std::unique_ptr<PositionSource> createDefault();
    // Replays the NMEA log at `path` at the pace of its time stamps.
    static std::unique_ptr<PositionSource> createFromNmeaLog(const QString &path);
    // A source that cannot learn the position; `reason` becomes the error's description.
    static std::unique_ptr<PositionSource> createUnavailable(const QString &reason);

    void setDelegate(PositionSourceDelegate *delegate) { m_delegate = delegate; }
    PositionSourceDelegate *delegate() const { return m_delegate; }

    virtual void startUpdates() = 0;
    virtual void stopUpdates() = 0;
    virtual bool isUpdating() const = 0;

    // The last fix reported; not valid before the first.
    GeoPosition lastPosition() const { return m_lastPosition; }
    virtual Authorization authorization() const { return m_authorization; }

protected:
    // Reports a fix to the delegate, with the fix before it, and remembers it.
    void reportPosition(const GeoPosition &position);
    void reportError(const PositionError &error);

private:
    PositionSourceDelegate *m_delegate = nullptr;
    GeoPosition m_lastPosition;
    Authorization m_authorization = Authorization::NotDetermined;
};
