/*
 * Checks that SystemClock follows the wall clock, that ManualClock moves only when told to, and
 * that the shared clock can be swapped and restored. Clock::current() is process-wide, so the
 * fixture resets it before and after each test; otherwise a manual clock could reach the next one.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/SystemClock.h"
#include "tests/support/TempEnvironment.h"

#include <QDateTime>
#include <QThread>

class ClockTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        Clock::resetCurrent();
    }
    void TearDown() override
    {
        Clock::resetCurrent();
        TempEnvironment::TearDown();
    }
};

TEST_F(ClockTest, SystemClockFollowsTheWallClockInUtc)
{
    SystemClock clock;
    // The clock is read between two wall-clock readings and must lie between them. The extra
    // millisecond allows for rounding.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const double seconds = clock.secondsSinceEpoch();
    const QDateTime now = clock.now();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    EXPECT_EQ(now.timeSpec(), Qt::UTC);
    EXPECT_GE(seconds * 1000.0, double(before) - 1.0);
    EXPECT_LE(seconds * 1000.0, double(after) + 1.0);
    EXPECT_GE(now.toMSecsSinceEpoch(), before);
    EXPECT_LE(now.toMSecsSinceEpoch(), after + 1);
    // Fractions of a second are kept, not truncated to whole seconds.
    QThread::msleep(5);
    // The lower bound sits just under the 5 ms sleep; the upper one is wide because a busy machine
    // may wake the thread late.
    const double gap = clock.secondsSinceEpoch() - seconds;
    EXPECT_GE(gap, 0.004);
    EXPECT_LT(gap, 0.5);
}

TEST_F(ClockTest, ManualClockStandsStillUntilSetOrAdvanced)
{
    ManualClock clock;
    EXPECT_DOUBLE_EQ(clock.secondsSinceEpoch(), ManualClock::defaultStart);
    EXPECT_EQ(clock.now(), QDateTime::fromSecsSinceEpoch(1300000000, Qt::UTC));

    // 1.25 and 0.25 are exact in binary, so the millisecond counts can be compared exactly.
    clock.advance(1.25);
    EXPECT_DOUBLE_EQ(clock.secondsSinceEpoch(), ManualClock::defaultStart + 1.25);
    EXPECT_EQ(clock.now().toMSecsSinceEpoch(), Q_INT64_C(1300000001250));
    EXPECT_EQ(clock.now().timeSpec(), Qt::UTC);

    clock.advance(-0.25);
    EXPECT_EQ(clock.now().toMSecsSinceEpoch(), Q_INT64_C(1300000001000));

    clock.setSecondsSinceEpoch(0.0005);
    EXPECT_EQ(clock.now().toMSecsSinceEpoch(), 1); // rounded to the nearest millisecond
}

TEST_F(ClockTest, ManualClockTakesTheInstantOfADateInAnyZone)
{
    // 10:30 at two hours east of UTC is 08:30 UTC.
    const QDateTime local =
        QDateTime(QDate(2012, 5, 1), QTime(10, 30, 0, 500), Qt::OffsetFromUTC, 2 * 3600);
    ManualClock clock(local);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2012, 5, 1), QTime(8, 30, 0, 500), Qt::UTC));
    EXPECT_EQ(clock.now().timeSpec(), Qt::UTC);

    clock.setNow(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_DOUBLE_EQ(clock.secondsSinceEpoch(), 946684800.0);
}

TEST_F(ClockTest, TheSharedClockIsReplaceableAndResets)
{
    EXPECT_NE(dynamic_cast<SystemClock *>(&Clock::current()), nullptr);

    auto manual = std::make_shared<ManualClock>(42.0);
    Clock::setCurrent(manual);
    // Compares addresses: the shared clock is this very object, so advancing it here moves 42 to
    // 50 there.
    EXPECT_EQ(&Clock::current(), manual.get());
    manual->advance(8.0);
    EXPECT_DOUBLE_EQ(Clock::current().secondsSinceEpoch(), 50.0);

    // Setting null brings the system clock back, just as resetCurrent() does.
    Clock::setCurrent(nullptr);
    EXPECT_NE(dynamic_cast<SystemClock *>(&Clock::current()), nullptr);

    Clock::setCurrent(manual);
    Clock::resetCurrent();
    EXPECT_NE(dynamic_cast<SystemClock *>(&Clock::current()), nullptr);
}
