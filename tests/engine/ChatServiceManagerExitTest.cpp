#include "tests/support/TempEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

// Shared objects are never freed, and whatever they reach from a destructor outlives them, so a
// process that made them exits cleanly. Each case runs the exit probe, which makes the objects
// and returns from main, in a process of its own.
class ChatServiceManagerExitTest : public TempEnvironment
{
};

TEST_F(ChatServiceManagerExitTest, ProcessesThatMadeTheRegistryExitCleanly)
{
    const QStringList scenarios = {u"registry"_s, u"replaced-service"_s, u"recipients"_s,
                                   u"lookup"_s};
    for (const QString &scenario : scenarios) {
        SCOPED_TRACE(scenario.toStdString());
        const QString root = tempPath(scenario);
        ASSERT_TRUE(QDir().mkpath(root + u"/Documents"_s));
        ASSERT_TRUE(QDir().mkpath(root + u"/Data"_s));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"KOLVO_DOCUMENTS_DIR"_s, root + u"/Documents"_s);
        environment.insert(u"KOLVO_DATA_DIR"_s, root + u"/Data"_s);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // Whatever the caller chose, a leak at exit counts (the last setting wins).
        environment.insert(u"ASAN_OPTIONS"_s,
                           environment.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=1"_s);

        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(KOLVO_EXIT_PROBE), {scenario});
        ASSERT_TRUE(probe.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());

        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(probe.exitCode(), 0) << errors.toStdString();
        EXPECT_TRUE(output.contains(u"made "_s + scenario)) << output.toStdString();
        for (const QString &report :
             {u"AddressSanitizer"_s, u"LeakSanitizer"_s, u"runtime error"_s}) {
            EXPECT_FALSE(errors.contains(report)) << errors.toStdString();
        }
    }
}
