/*
 * Exercises a key-value store that saves to one file, mostly by writing through one instance and
 * reading through a new one on the same path, so the values must have come from disk. Other tests
 * cover conversion between kinds, removal by null, damaged files and writers on several threads.
 * The damage test fixes the current clock, which dates the name of the set-aside copy, and
 * captures the log. The fixture therefore restores the clock after each test.
 */
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ManualClock.h"
#include "tests/support/TempEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <QThread>

#include <cmath>
#include <limits>

class UserDefaultsTest : public TempEnvironment
{
protected:
    void TearDown() override
    {
        Clock::resetCurrent();
        TempEnvironment::TearDown();
    }
};

TEST_F(UserDefaultsTest, EveryKindRoundTripsThroughTheFileWithItsType)
{
    const QString path = tempPath(QStringLiteral("defaults.cbor"));
    const QVariantMap nested{{QStringLiteral("background"), QStringLiteral("a.png")},
                             {QStringLiteral("count"), qint64(3)}};
    // The odd 123 ms shows that dates keep their milliseconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    {
        UserDefaults defaults(path);
        // This is 2^53 + 1, which a double cannot hold: passing through one would give
        // 9007199254740992.
        defaults.setInteger(QStringLiteral("big"), Q_INT64_C(9007199254740993));
        defaults.setBool(QStringLiteral("flag"), true);
        defaults.setDouble(QStringLiteral("ratio"), 0.1);
        defaults.setString(QStringLiteral("text"), QStringLiteral("héllo"));
        // The explicit length is needed because the data starts with a zero byte, where a plain C
        // string would end.
        defaults.setObject(QStringLiteral("data"), QByteArray("\0\1\2", 3));
        defaults.setObject(QStringLiteral("dict"), nested);
        defaults.setObject(QStringLiteral("list"),
                           QVariantList{QStringLiteral("a"), qint64(1), false});
        defaults.setObject(QStringLiteral("date"), when);
    }
    UserDefaults reread(path);
    // The typed getters can convert between kinds, so the stored type is checked apart from the
    // value.
    EXPECT_EQ(reread.objectForKey(QStringLiteral("big")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(reread.integerForKey(QStringLiteral("big")), Q_INT64_C(9007199254740993));
    EXPECT_EQ(reread.objectForKey(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    EXPECT_TRUE(reread.boolForKey(QStringLiteral("flag")));
    EXPECT_EQ(reread.objectForKey(QStringLiteral("ratio")).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(reread.doubleForKey(QStringLiteral("ratio")), 0.1);
    EXPECT_EQ(reread.stringForKey(QStringLiteral("text")), QStringLiteral("héllo"));
    EXPECT_EQ(reread.dataForKey(QStringLiteral("data")), QByteArray("\0\1\2", 3));
    EXPECT_EQ(reread.dictionaryForKey(QStringLiteral("dict")), nested);
    EXPECT_EQ(reread.arrayForKey(QStringLiteral("list")),
              (QVariantList{QStringLiteral("a"), qint64(1), false}));
    EXPECT_EQ(reread.objectForKey(QStringLiteral("date")).toDateTime(), when);
}

TEST_F(UserDefaultsTest, NullRemovesAndAbsentKeysReadAsZeroValues)
{
    UserDefaults defaults(tempPath(QStringLiteral("d.cbor")));
    defaults.setString(QStringLiteral("name"), QStringLiteral("x"));
    // A null string and, below, an invalid QVariant remove the key instead of storing an empty
    // value, so contains() turns false.
    defaults.setString(QStringLiteral("name"), QString());
    EXPECT_FALSE(defaults.contains(QStringLiteral("name")));
    defaults.setInteger(QStringLiteral("n"), 5);
    defaults.setObject(QStringLiteral("n"), QVariant());
    EXPECT_FALSE(defaults.contains(QStringLiteral("n")));
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("absent")).isNull());
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("absent")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("absent")), 0);
    EXPECT_TRUE(defaults.dictionaryForKey(QStringLiteral("absent")).isEmpty());
}

TEST_F(UserDefaultsTest, NumbersOfAnotherKindConvertWithoutOverflow)
{
    UserDefaults defaults(tempPath(QStringLiteral("n.cbor")));
    // Fractions are cut off, so 2.9 gives 2. Values beyond the qint64 range stop at its ends and
    // NaN gives 0, because a plain C++ cast of either is undefined. Text is read as a number
    // despite the spaces around it.
    const struct
    {
        QVariant stored;
        qint64 expected;
    } cases[] = {{2.9, 2},
                 {1e300, std::numeric_limits<qint64>::max()},
                 {-1e300, std::numeric_limits<qint64>::min()},
                 {std::nan(""), 0},
                 {QStringLiteral(" 42 "), 42},
                 {true, 1}};
    for (const auto &c : cases) {
        defaults.setObject(QStringLiteral("n"), c.stored);
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("n")), c.expected)
            << c.stored.toString().toStdString();
    }
}

TEST_F(UserDefaultsTest, ACorruptFileReadsAsEmptyAndIsReplacedOnTheNextWrite)
{
    const QString path = tempPath(QStringLiteral("broken.cbor"));
    for (const QByteArray &junk : {QByteArray("\xff\x00garbage", 9), QByteArray("\x81\x01"),
                                   QByteArray(), QByteArray("\xa1\x61", 2)}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(junk);
        // Closing flushes the bytes to disk before the store opens the same path.
        file.close();
        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty());
        defaults.setInteger(QStringLiteral("k"), 7);
        // Reading through a second store shows that the write has already reached the file, with
        // no separate save call.
        EXPECT_EQ(UserDefaults(path).integerForKey(QStringLiteral("k")), 7);
    }
}

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing file and an empty one both give an empty array, so comparing with non-empty bytes
    // also proves that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Collects what the code logs while it lives.
class LogCapture
{
public:
    // Qt has one message handler for the whole process. The previous one is kept and put back by
    // the destructor, so captures must end in the reverse order of their start.
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    // Static because Qt calls the handler as a plain function with no object to reach. It
    // therefore outlives each capture and has to be cleared by hand.
    static inline QString text;

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        text += message + u'\n';
    }
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST_F(UserDefaultsTest, ADamagedFileIsKeptAsideAndTheStoreStartsAfresh)
{
    // With time standing still, the three damaged files get the same timestamp, which forces the
    // name clash that the -2 and -3 endings resolve.
    Clock::setCurrent(std::make_shared<ManualClock>()); // 2011-03-13 07:06:40 UTC
    const QString path = tempPath(QStringLiteral("account.cbor"));
    const QString secret = QStringLiteral("secret-token-5f2a");
    QByteArray healthy;
    {
        QFile::remove(path);
        UserDefaults account(path);
        account.setString(QStringLiteral("teravox_phone_number"), QStringLiteral("12125551234"));
        account.setString(QStringLiteral("auth_token"), secret);
        account.setInteger(QStringLiteral("last_server_message_id"), Q_INT64_C(9000000001));
        // Read while the store is still alive, so each setter must have saved by the time it
        // returned.
        healthy = readAll(path);
    }
    ASSERT_FALSE(healthy.isEmpty());
    QByteArray garbled = healthy;
    garbled[0] = char(0xff); // a break where the map should start

    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *asideName;
    } cases[] = {
        {"truncated", healthy.left(healthy.size() / 2), "account.cbor.damaged-20110313-070640"},
        {"garbled", garbled, "account.cbor.damaged-20110313-070640-2"},
        {"not a dictionary", QByteArray("\x82\x01\x02", 3),
         "account.cbor.damaged-20110313-070640-3"},
    };
    QStringList asides;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path, c.bytes);
        // Has to be in place before the store opens, or the message about the damaged file could
        // be missed.
        LogCapture log;
        LogCapture::text.clear();
        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty());

        const QString aside = tempPath(QString::fromLatin1(c.asideName));
        EXPECT_EQ(readAll(aside), c.bytes) << "kept byte for byte, never overwritten";
        // The damaged file is moved, not copied, so nothing remains at the original path until the
        // next write.
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(LogCapture::text.contains(aside)) << LogCapture::text.toStdString();
        // The garbled file is the healthy one with a single byte changed, so the log may name the
        // file but must not quote what was in it.
        EXPECT_FALSE(LogCapture::text.contains(secret));
        asides.append(aside);

        defaults.setString(QStringLiteral("teravox_phone_number"), QStringLiteral("1555"));
        // Only the new key may be there: nothing from the damaged file is merged back in.
        EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(),
                  (QVariantMap{{QStringLiteral("teravox_phone_number"), QStringLiteral("1555")}}));
    }
    // Each damage kept its own copy.
    EXPECT_EQ(readAll(asides.front()), cases[0].bytes);
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNoKey)
{
    const QString path = tempPath(QStringLiteral("threads.cbor"));
    UserDefaults defaults(path);
    std::vector<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is copied because the loop goes on changing it; the store is shared by
        // reference on purpose.
        threads.push_back(QThread::create([&defaults, t] {
            for (int i = 0; i < 25; ++i)
                defaults.setInteger(QStringLiteral("t%1-%2").arg(t).arg(i), i);
        }));
        threads.back()->start();
    }
    for (QThread *thread : threads) {
        // A QThread must not be destroyed while it runs, so each is waited for before it is
        // deleted.
        thread->wait();
        delete thread;
    }
    // Four threads write 25 distinct keys each. One missing from the file would mean that a save
    // had overwritten another thread's newer state.
    EXPECT_EQ(UserDefaults(path).dictionaryRepresentation().size(), 100);
}
