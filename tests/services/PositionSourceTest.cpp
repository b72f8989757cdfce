/*
 * Checks distances between positions, which errors count as a denial, and the sources made by the
 * PositionSource factories. A RecordingDelegate is set before startUpdates and stores what the
 * source reports, so a test can look at it afterwards. Sources with nothing to read fail during
 * the start call itself, whereas a log is replayed over time and has to be waited for.
 */
#include "platform/services/PositionSource.h"
#include "tests/support/TempEnvironment.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {

class RecordingDelegate : public PositionSourceDelegate
{
public:
    void positionSourceDidUpdate(PositionSource *, const GeoPosition &position,
                                 const GeoPosition &previous) override
    {
        // Both lists grow together, so the same index holds a fix and the one reported as its
        // predecessor.
        positions.push_back(position);
        previousPositions.push_back(previous);
    }
    void positionSourceDidFail(PositionSource *, const PositionError &error) override
    {
        errors.push_back(error);
    }

    std::vector<GeoPosition> positions;
    std::vector<GeoPosition> previousPositions;
    std::vector<PositionError> errors;
};

} // namespace

TEST(PositionSourceTest, MeasuresDistancesAlongTheEarthsSurface)
{
    // Each pair is measured both ways. At 60 degrees the cosine is 0.5, which halves a degree of
    // about 111195 m to 55597 m. The last pair crosses the 180 degree meridian: the points are 0.2
    // degrees apart, or 22239 m, not the 359.8 degrees that plain subtraction would give.
    const struct
    {
        GeoPosition from;
        GeoPosition to;
        double metres;
        double tolerance;
    } cases[] = {
        {GeoPosition::at(45.0, 9.0, 0), GeoPosition::at(45.0, 9.0, 0), 0.0, 1e-6},
        // A minute of latitude is about a nautical mile.
        {GeoPosition::at(45.0, 9.0, 0), GeoPosition::at(45.0 + 1.0 / 60.0, 9.0, 0), 1853.0, 3.0},
        // A degree of longitude shrinks with the cosine of the latitude.
        {GeoPosition::at(60.0, 0.0, 0), GeoPosition::at(60.0, 1.0, 0), 55597.0, 100.0},
        {GeoPosition::at(0.0, 179.9, 0), GeoPosition::at(0.0, -179.9, 0), 22239.0, 50.0},
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(distanceBetween(c.from, c.to), c.metres, c.tolerance);
        EXPECT_NEAR(distanceBetween(c.to, c.from), c.metres, c.tolerance);
    }
}

TEST(PositionSourceTest, OnlyTheDeniedCodeOfTheLocationDomainIsADenial)
{
    // Code and domain both count: the same code 1 from another domain isn't a denial.
    EXPECT_TRUE((PositionError{PositionSource::kErrorDomain, 1, {}}).isDenied());
    EXPECT_FALSE((PositionError{PositionSource::kErrorDomain, 0, {}}).isDenied());
    EXPECT_FALSE((PositionError{u"NSURLErrorDomain"_s, 1, {}}).isDenied());
}

class PositionSourceFileTest : public TempEnvironment
{
};

TEST_F(PositionSourceFileTest, WithoutAPositionEveryStartIsDenied)
{
    const std::vector<std::unique_ptr<PositionSource>> sources = [this] {
        // Filled by push_back because an initializer list would have to copy the unique_ptr
        // elements. The last two stand for a missing log and a folder in place of a log.
        std::vector<std::unique_ptr<PositionSource>> made;
        made.push_back(PositionSource::createUnavailable(u"no source"_s));
        made.push_back(PositionSource::createFromNmeaLog(tempPath(u"absent.nmea"_s)));
        made.push_back(PositionSource::createFromNmeaLog(dataPath()));
        return made;
    }();
    for (const auto &source : sources) {
        RecordingDelegate delegate;
        source->setDelegate(&delegate);
        source->startUpdates();
        // Starting again after a failure reports it again, which gives the two errors below.
        source->startUpdates();
        ASSERT_EQ(delegate.errors.size(), 2u);
        EXPECT_TRUE(delegate.errors[0].isDenied());
        EXPECT_FALSE(delegate.errors[0].description.isEmpty());
        EXPECT_FALSE(source->isUpdating());
        EXPECT_TRUE(delegate.positions.empty());
        source->stopUpdates();
    }
}

TEST_F(PositionSourceFileTest, ReplaysAnNmeaLogWithEachFixAndTheOneBefore)
{
    const QString path = tempPath(u"two.nmea"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // NMEA writes degrees and minutes together: 4527.8520 is 45 + 27.8520 / 60 = 45.4642, and
    // 00911.4000 is 9 + 11.4 / 60 = 9.19. The date 170126 is 17 January 2026. The number after *
    // is a checksum over the sentence, so an edited line needs a new one.
    file.write("$GPRMC,120000.00,A,4527.8520,N,00911.4000,E,1.0,0.0,170126,,,A*59\r\n"
               "$GPRMC,120001.00,A,4528.1760,N,00911.4000,E,1.0,0.0,170126,,,A*58\r\n");
    // Closing flushes the lines to disk before the source reads them.
    file.close();

    std::unique_ptr<PositionSource> source = PositionSource::createFromNmeaLog(path);
    RecordingDelegate delegate;
    source->setDelegate(&delegate);
    source->startUpdates();
    EXPECT_TRUE(source->isUpdating());
    ASSERT_TRUE(waitUntil([&] { return delegate.positions.size() == 2; }, 20000));
    EXPECT_TRUE(delegate.errors.empty());

    const double start =
        QDateTime(QDate(2026, 1, 17), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch() / 1000.0;
    EXPECT_NEAR(delegate.positions[0].latitude, 45.4642, 1e-9);
    EXPECT_NEAR(delegate.positions[0].longitude, 9.19, 1e-9);
    EXPECT_DOUBLE_EQ(delegate.positions[0].timestamp, start);
    // The first fix has no predecessor, which shows as an invalid position.
    EXPECT_FALSE(delegate.previousPositions[0].valid);
    EXPECT_NEAR(delegate.positions[1].latitude, 45.4696, 1e-9);
    EXPECT_DOUBLE_EQ(delegate.positions[1].timestamp, start + 1);
    EXPECT_TRUE(delegate.previousPositions[1].valid);
    EXPECT_DOUBLE_EQ(delegate.previousPositions[1].latitude, delegate.positions[0].latitude);
    EXPECT_DOUBLE_EQ(source->lastPosition().latitude, delegate.positions[1].latitude);
    source->stopUpdates();
    EXPECT_FALSE(source->isUpdating());
}
