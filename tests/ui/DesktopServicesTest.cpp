#include "UiFixture.h"

#include "platform/ui/app/DesktopServices.h"

#include <QDir>
#include <QFile>

#include <optional>

using namespace Qt::StringLiterals;

// The desktop's link opener, stood in for by a script named "xdg-open" on a PATH of the test's
// own: it notes what it was handed and exits as the real one does.
class DesktopServicesTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        m_savedPath = qgetenv("PATH");
        bin = tempPath(u"bin"_s);
        ASSERT_TRUE(QDir().mkpath(bin));
    }
    void TearDown() override
    {
        qputenv("PATH", m_savedPath);
        UiFixture::TearDown();
    }

    // An "xdg-open" that writes its argument to `handed` and exits with `status` (3: no program
    // for the link, 4: the program failed).
    void installOpener(int status)
    {
        const QString script = bin + u"/xdg-open"_s;
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                       .arg(handedPath(), QString::number(status))
                       .toUtf8());
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", bin.toUtf8() + ":/usr/bin:/bin");
    }
    QString handedPath() const { return tempPath(u"handed.txt"_s); }
    QString handed() const
    {
        QFile file(handedPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::optional<bool> open(const QUrl &url, QObject *context)
    {
        std::optional<bool> answer;
        DesktopServices::openUrl(url, context, [&answer](bool opened) { answer = opened; });
        // Never answered before openUrl returns.
        EXPECT_FALSE(answer.has_value());
        waitUntil([&] { return answer.has_value(); }, 5000);
        return answer;
    }

    QString bin;

private:
    QByteArray m_savedPath;
};

TEST_F(DesktopServicesTest, AnswersWhatTheDesktopsOpenerSays)
{
    struct Case
    {
        int status;
        bool opened;
    };
    const Case cases[] = {{0, true}, {3, false}, {4, false}};
    QObject context;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        QFile::remove(handedPath());
        installOpener(c.status);
        const QUrl url(u"tel:+15551234567"_s);
        EXPECT_EQ(open(url, &context), std::optional<bool>(c.opened));
        EXPECT_EQ(handed(), u"tel:+15551234567"_s);
    }
}

TEST_F(DesktopServicesTest, WithoutAnOpenerADesktopWithNoServicesSaysNo)
{
    // An empty folder as the whole PATH: no "xdg-open"; the offscreen desktop opens nothing.
    qputenv("PATH", bin.toUtf8());
    QObject context;
    EXPECT_EQ(open(QUrl(u"https://example.com/"_s), &context), std::optional<bool>(false));
}

TEST_F(DesktopServicesTest, AGoneContextHearsNothing)
{
    installOpener(3);
    bool called = false;
    {
        QObject context;
        DesktopServices::openUrl(QUrl(u"https://example.com/"_s), &context,
                                 [&called](bool) { called = true; });
    }
    EXPECT_TRUE(waitUntil([&] { return !handed().isEmpty(); }, 5000));
    // Let the opener's end arrive.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(called);
}
