/*
 * Builds the surroundings the tell-a-friend tests run in: SetUp() clears the shared singletons,
 * suspends the network queue, points PATH at a scratch directory and registers the screen, and
 * TearDown() undoes this with the base class last. Tests then put templates and names into
 * Settings, write the desktop scripts, open the screen by its address and press a button. The
 * effects are read back from `analytics`, handed() or the visible alert. A mail handler script has
 * to be written before openTellAFriend() where the Email button is wanted.
 */
#pragma once

#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/store/sharing/ShareButton.h"
#include "Classes/store/sharing/SocialPoster.h"
#include "Classes/store/sharing/TellAFriendController.h"
#include "Classes/store/sharing/TellAFriendMessages.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/MicroblogSharer.h"
#include "platform/ui/PlatformUi.h"
#include "tests/support/RecordingAnalytics.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

using SharingRecordingAnalytics = EventRecordingAnalytics;

// The tell-a-friend screen over fresh settings, with the desktop's "xdg-mime" and "xdg-open"
// stood in for by scripts on a PATH of the test's own (nothing else on it), the usage events
// recorded and the network queue holding what is queued.
class TellAFriendFixture : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        Animation::setDurationsDisabled(true);
        resetScreens();
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
        Settings::resetSharedInstanceForTesting();
        GlobalStyleSheet::install();
        NetworkOperation::resetQueueForTesting();
        // A suspended queue starts nothing, so operations stay in it for tests to count by kind.
        NetworkOperation::queue().setSuspended(true);
        MicroblogSharer::resetForTesting();
        SocialPoster::setShared(nullptr);
        Settings::sharedInstance().setEnableInAppTracking(true);
        analytics = std::make_shared<SharingRecordingAnalytics>();
        InAppTrackingController::sharedInstance().setClientForTesting(analytics);
        // Read before the assertion below: a failed assertion leaves SetUp() early, yet TearDown()
        // still runs and writes this value back.
        m_savedPath = qgetenv("PATH");
        bin = tempPath(u"bin"_s);
        ASSERT_TRUE(QDir().mkpath(bin));
        qputenv("PATH", bin.toUtf8());
        registerScreen<TellAFriendController>(
            this, u"tt://tellAFriend"_s,
            [](const QString &, const QVariantMap &) { return new TellAFriendController(); });
        shownWindow();
    }

    void TearDown() override
    {
        resetScreens();
        MicroblogSharer::resetForTesting();
        SocialPoster::setShared(nullptr);
        Scheduler::resetShared();
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::resetQueueForTesting();
        InAppTrackingController::resetSharedInstanceForTesting();
        qputenv("PATH", m_savedPath);
        qunsetenv("KOLVO_MICROBLOG_POST_URL");
        Settings::resetSharedInstanceForTesting();
        Bundle::resetForTesting();
        resetScreens();
        TempEnvironment::TearDown();
    }

    static void shownWindow() { Application::sharedInstance().window().makeKeyAndVisible(); }

    // Writing the same name again replaces the old script, so a test can change the desktop's
    // answer while a screen is open. The body has to make do with shell built-ins such as echo and
    // printf, because PATH leads to nothing else. A failed assertion ends just this helper, not
    // the calling test.
    void writeScript(const QString &name, const QString &body)
    {
        QFile file(bin + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((u"#!/bin/sh\n"_s + body).toUtf8());
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // The desktop names a mail program (or answers nothing, as without one).
    void registerMailHandler(bool registered)
    {
        writeScript(u"xdg-mime"_s, registered ? u"echo mail-client.desktop\n"_s : u"exit 0\n"_s);
    }
    // The link opener writes what it was handed and exits with `status`.
    void installOpener(int status)
    {
        // Both values go in with one arg() call, so a path that happened to contain %2 would not
        // be filled in again, and printf's %s is left alone. For status 3 the script ends in "exit
        // 3". printf adds no newline, so handed() reads the link exactly.
        writeScript(u"xdg-open"_s, u"printf '%s' \"$1\" > '%1'\nexit %2\n"_s.arg(
                                       tempPath(u"handed.txt"_s), QString::number(status)));
    }
    // Empty until the opener has written its file, which lets a test poll for the arrival of the
    // link.
    QString handed() const
    {
        QFile file(tempPath(u"handed.txt"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TellAFriendController *openTellAFriend()
    {
        return qobject_cast<TellAFriendController *>(
            Navigator::sharedInstance().openURL(u"tt://tellAFriend"_s));
    }

    // Null when the screen lacks such a button; press() turns that into a test failure.
    static ShareButton *button(TellAFriendController *screen, const char *name)
    {
        for (ShareButton *button : screen->shareButtons()) {
            if (button->objectName() == QLatin1String(name))
                return button;
        }
        return nullptr;
    }

    // sendEvent() delivers directly, so the button's handler has run when this returns. Answers
    // from a process or the network still need waitUntil().
    static void press(ShareButton *button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        // A finger on the middle of the button: press and release.
        const QPointF middle = QRectF(button->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, middle, button->mapToGlobal(middle), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(button, &event);
        }
    }

    QImage windowImage() { return Application::sharedInstance().window().grab().toImage(); }

    // The settings the server initialised, with one template.
    static void setServerTemplate(const QString &name, const QString &text)
    {
        // Works on the present map, so templates set earlier stay and one of the same name is
        // replaced.
        QVariantMap initialized = Settings::sharedInstance().initializedSettings();
        initialized.insert(name, text);
        Settings::sharedInstance().setInitializedSettings(initialized);
    }

    QString bin;
    std::shared_ptr<SharingRecordingAnalytics> analytics;

private:
    QByteArray m_savedPath;
};
