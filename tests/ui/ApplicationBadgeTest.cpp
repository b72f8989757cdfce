/*
 * Checks that the badge number given to the shared Application appears in the window title in
 * brackets, and that zero or a negative count leaves the bare name. Set on the main thread, a
 * count shows at once; set on a worker, it is stored there and the title changes only when the
 * main thread processes events.
 */
#include "UiFixture.h"

#include <QScopeGuard>
#include <QThread>

using namespace Qt::StringLiterals;

// The unread count on the window title, set from any thread.
class ApplicationBadgeTest : public UiFixture
{
protected:
    void TearDown() override
    {
        // The count lives in the shared application, so a number left here would show in the next
        // test's title.
        Application::sharedInstance().setApplicationIconBadgeNumber(0);
        UiFixture::TearDown();
    }
};

TEST_F(ApplicationBadgeTest, WindowTitleFollowsTheCount)
{
    struct Case
    {
        int count;
        QString title;
    };
    const QList<Case> cases = {
        {3, u"Kolvo (3)"_s},
        {0, u"Kolvo"_s},
        {128, u"Kolvo (128)"_s},
        {-2, u"Kolvo"_s},
    };
    Application &application = Application::sharedInstance();
    ApplicationWindow &window = shownWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        application.setApplicationIconBadgeNumber(c.count);
        EXPECT_EQ(window.windowTitle(), c.title);
    }
}

TEST_F(ApplicationBadgeTest, CountSetOnAnotherThreadReachesTheTitleOnTheMainThread)
{
    Application &application = Application::sharedInstance();
    ApplicationWindow &window = shownWindow();
    QThread *titleThread = nullptr;
    // The window outlives the test: the connection must not.
    const QMetaObject::Connection connection =
        QObject::connect(&window, &QWidget::windowTitleChanged, &window,
                         [&] { titleThread = QThread::currentThread(); });
    // The lambda writes to the local titleThread. The guard is declared after that variable, so it
    // disconnects before the variable goes away.
    const auto disconnect = qScopeGuard([&] { QObject::disconnect(connection); });
    std::unique_ptr<QThread> worker(QThread::create([&] {
        application.setApplicationIconBadgeNumber(2);
        application.setApplicationIconBadgeNumber(7);
    }));
    worker->start();
    worker->wait();
    // Nothing touched the window from the worker.
    EXPECT_EQ(window.windowTitle(), u"Kolvo"_s);
    EXPECT_EQ(titleThread, nullptr);
    // Runs the update the worker left for this thread. Of the counts 2 and 7, the title ends on
    // the last.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), u"Kolvo (7)"_s);
    EXPECT_EQ(titleThread, QThread::currentThread());
}

TEST_F(ApplicationBadgeTest, WindowMadeLaterShowsTheCurrentCount)
{
    Application::resetForTesting();
    Application::sharedInstance().setApplicationIconBadgeNumber(5);
    EXPECT_EQ(shownWindow().windowTitle(), u"Kolvo (5)"_s);
}
