/*
 * Supplies positions from Qt Positioning, from a replayed NMEA log, or from a source that refuses
 * every start. The factories at the end choose among them and return an object in every case. Qt's
 * signals arrive in QtPositionSource, which filters and converts them and passes them to
 * reportPosition() or reportError() in the base class. Those two update the shared state, the last
 * fix and the authorization, before they call the delegate.
 */
#include "PositionSource.h"

#include "platform/foundation/Localizer.h"

#include <QDebug>
#include <QFile>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

const QString PositionSource::kErrorDomain = QStringLiteral("kCLErrorDomain");
const char *const PositionSource::kNmeaLogVariable = "KOLVO_NMEA_LOG";

bool PositionError::isDenied() const
{
    // The domain counts too: code 1 from another domain is not a refusal of access.
    return domain == PositionSource::kErrorDomain && code == PositionSource::kErrorDenied;
}

// Looks at neither `valid` nor the time stamps: a default fix counts as the point 0, 0, so callers
// check validity themselves. From 0, 0 to latitude 1, longitude 0 is about 111 km.
double distanceBetween(const GeoPosition &from, const GeoPosition &to)
{
    return QGeoCoordinate(from.latitude, from.longitude)
        .distanceTo(QGeoCoordinate(to.latitude, to.longitude));
}

void PositionSource::reportPosition(const GeoPosition &position)
{
    // Copied before the overwrite, or the delegate would get the new fix twice. For the first fix
    // this copy has `valid` false.
    const GeoPosition previous = m_lastPosition;
    m_lastPosition = position;
    m_authorization = Authorization::Authorized;
    if (m_delegate)
        m_delegate->positionSourceDidUpdate(this, position, previous);
}

// Leaves m_lastPosition alone, so the last fix stays readable after a failure. A denial lasts
// until the next fix sets the authorization back to Authorized.
void PositionSource::reportError(const PositionError &error)
{
    // A position not known yet says nothing about access.
    if (error.isDenied())
        m_authorization = Authorization::Denied;
    if (m_delegate)
        m_delegate->positionSourceDidFail(this, error);
}

namespace {

PositionError deniedError(const QString &description)
{
    return {PositionSource::kErrorDomain, PositionSource::kErrorDenied, description};
}

// No way to learn the position: every start is refused, as a system with location services
// switched off refuses it.
class UnavailablePositionSource : public PositionSource
{
public:
    explicit UnavailablePositionSource(QString reason) : m_reason(std::move(reason)) {}

    // The error is reported inside this call, so the delegate has to be set beforehand to hear it.
    // Each start reports it again.
    void startUpdates() override { reportError(deniedError(m_reason)); }
    void stopUpdates() override {}
    bool isUpdating() const override { return false; }
    // Refused before any start: there is nothing to ask.
    Authorization authorization() const override { return Authorization::Denied; }

private:
    const QString m_reason;
};

// Qt Positioning's source, and the file it reads when it replays a log.
class QtPositionSource : public PositionSource
{
public:
    QtPositionSource(std::unique_ptr<QGeoPositionInfoSource> source, std::unique_ptr<QFile> file)
        : m_file(std::move(file)), m_source(std::move(source))
    {
        // The source is also the context object, so both connections end with it, and the captured
        // `this` is not used after the source is gone.
        QObject::connect(m_source.get(), &QGeoPositionInfoSource::positionUpdated, m_source.get(),
                         [this](const QGeoPositionInfo &info) { positionUpdated(info); });
        QObject::connect(m_source.get(), &QGeoPositionInfoSource::errorOccurred, m_source.get(),
                         [this](QGeoPositionInfoSource::Error error) { errorOccurred(error); });
    }

    ~QtPositionSource() override
    {
        // The source reads the file: it goes first.
        m_source.reset();
    }

    void startUpdates() override
    {
        // Set before the source starts, since positionUpdated() drops any fix that arrives while
        // this is false, including one delivered during the start.
        m_updating = true;
        m_source->startUpdates();
    }

    void stopUpdates() override
    {
        // Cleared first, so a fix still emitted while the source stops is dropped.
        m_updating = false;
        m_source->stopUpdates();
    }

    bool isUpdating() const override { return m_updating; }

private:
    void positionUpdated(const QGeoPositionInfo &info)
    {
        const QGeoCoordinate coordinate = info.coordinate();
        // Fixes that come after a stop or lack a usable coordinate reach neither the delegate nor
        // m_lastPosition.
        if (!m_updating || !info.isValid() || !coordinate.isValid())
            return;
        const QDateTime stamp = info.timestamp();
        // Milliseconds become seconds with the fraction kept: 1500 gives 1.5. A fix without a
        // valid time stamp is still reported, with 0.0.
        const double seconds = stamp.isValid() ? double(stamp.toMSecsSinceEpoch()) / 1000.0 : 0.0;
        reportPosition(GeoPosition::at(coordinate.latitude(), coordinate.longitude(), seconds));
    }

    void errorOccurred(QGeoPositionInfoSource::Error error)
    {
        // Only an access error counts as denied; the closed, unknown and time-out errors are
        // reported as a position not known yet. Neither kind changes m_updating, so isUpdating()
        // stays true until stopUpdates().
        switch (error) {
        case QGeoPositionInfoSource::NoError:
            return;
        case QGeoPositionInfoSource::AccessError:
            reportError(deniedError(
                Localizer::localizedString(QStringLiteral("Access to the location was denied."))));
            return;
        case QGeoPositionInfoSource::ClosedError:
        case QGeoPositionInfoSource::UnknownSourceError:
        case QGeoPositionInfoSource::UpdateTimeoutError:
            reportError({kErrorDomain, kErrorLocationUnknown,
                         Localizer::localizedString(
                             QStringLiteral("The location could not be determined."))});
            return;
        }
    }

    // Declared before m_source: members are destroyed in reverse order, which also puts the source
    // before the file it reads.
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QGeoPositionInfoSource> m_source;
    bool m_updating = false;
};

QString noLocationText()
{
    return Localizer::localizedString(QStringLiteral("No location service is available."));
}

} // namespace

std::unique_ptr<PositionSource> PositionSource::createDefault()
{
    // An empty variable counts as unset. Once a log is named, the machine's own source is not
    // tried, even if the log cannot be opened.
    const QString nmeaLog = qEnvironmentVariable(kNmeaLogVariable);
    if (!nmeaLog.isEmpty())
        return createFromNmeaLog(nmeaLog);
    // Created without a parent, so the unique_ptr is its only owner. The result is null when Qt
    // finds no usable positioning plugin.
    std::unique_ptr<QGeoPositionInfoSource> source(
        QGeoPositionInfoSource::createDefaultSource(nullptr));
    if (!source)
        return createUnavailable(noLocationText());
    return std::make_unique<QtPositionSource>(std::move(source), nullptr);
}

std::unique_ptr<PositionSource> PositionSource::createFromNmeaLog(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        // The path names the user's own file; it goes to the log, never to the screen.
        qWarning().noquote() << "The NMEA log cannot be read:" << path << file->errorString();
        return createUnavailable(noLocationText());
    }
    auto source =
        std::make_unique<QNmeaPositionInfoSource>(QNmeaPositionInfoSource::SimulationMode);
    // setDevice() does not take ownership, so the file travels along with the source. Moving the
    // unique_ptr leaves the QFile where it is, and the pointer given here stays valid.
    source->setDevice(file.get());
    return std::make_unique<QtPositionSource>(std::move(source), std::move(file));
}

std::unique_ptr<PositionSource> PositionSource::createUnavailable(const QString &reason)
{
    return std::make_unique<UnavailablePositionSource>(reason);
}
