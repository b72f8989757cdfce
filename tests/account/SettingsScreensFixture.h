#pragma once

#include "Classes/engine/Retriever.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/ManualClock.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/tables/PlatformTable.h"
#include "tests/conversations/ConversationScreenFixture.h"
#include "tests/conversations/UserInput.h"

#include <QKeyEvent>

// The settings sub-screens over the real bundle and style sheet, opened by URL in the window as
// the application opens them, with a plain root screen at "tt://header" under them. Queued
// network operations stay in the suspended queue to be counted; the clock stands still at
// 14 March 2026 09:26 local time.
class SettingsScreenRoot : public ViewController
{
};

class SettingsScreensFixture : public ConversationScreenFixture
{
protected:
    void SetUp() override
    {
        ConversationScreenFixture::SetUp();
        NetworkOperation::resetQueueForTesting();
        NetworkOperation::queue().setSuspended(true);
        clock = std::make_shared<ManualClock>(
            QDateTime(QDate(2026, 3, 14), QTime(9, 26), Qt::LocalTime));
        Clock::setCurrent(clock);
        ViewControllerRegistry::sharedInstance().registerClass(
            u"SettingsScreenRoot"_s, {},
            [](const QString &, const QVariantMap &) -> ViewController * {
                return new SettingsScreenRoot;
            });
        Navigator::sharedInstance().urlMap().fromSharedViewController(this, u"tt://header"_s,
                                                                      u"SettingsScreenRoot"_s);
        shownWindow();
        Navigator::sharedInstance().openURL(u"tt://header"_s);
    }

    void TearDown() override
    {
        ConversationScreenFixture::TearDown();
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::resetQueueForTesting();
        Clock::resetCurrent();
    }

    // The kinds of the operations waiting in the queue, in order.
    static QStringList queued()
    {
        QStringList kinds;
        for (const auto &operation : NetworkOperation::queue().operations()) {
            if (std::dynamic_pointer_cast<SettingsUpdater>(operation))
                kinds << u"SettingsUpdater"_s;
            else if (std::dynamic_pointer_cast<Retriever>(operation))
                kinds << u"Retriever"_s;
            else
                kinds << u"other"_s;
        }
        return kinds;
    }

    // Opens the URL and waits until the screen it made is on show.
    template <typename T> T *open(const QString &url)
    {
        auto *screen = qobject_cast<T *>(Navigator::sharedInstance().openURL(url));
        EXPECT_NE(screen, nullptr) << url.toStdString();
        if (!screen)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
        return screen;
    }

    // Goes back from the top screen, as the Back button does.
    static void goBack()
    {
        ViewController *top = Navigator::sharedInstance().topViewController();
        ASSERT_NE(top, nullptr);
        ASSERT_NE(top->navigationController(), nullptr);
        top->navigationController()->popViewControllerAnimated(false);
        QCoreApplication::processEvents();
    }

    // The texts of a table's rows, section by section ("Miles|Kilometers").
    static QStringList rowTexts(TableView *table, int section)
    {
        QStringList texts;
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
            TableViewCell *cell = table->cellForRowAtIndexPath({section, row});
            texts << (cell && cell->textLabel() ? cell->textLabel()->text() : u"<none>"_s);
        }
        return texts;
    }

    // The item of a row, as the screen's data source holds it.
    template <typename T = TableItem>
    static std::shared_ptr<T> itemAt(TableViewController *screen, int section, int row)
    {
        return std::dynamic_pointer_cast<T>(
            screen->dataSource()->objectForRowAtIndexPath(screen->tableView(), {section, row}));
    }

    // The picture URL of a row's image (the check marks).
    static QString imageOf(TableViewController *screen, int section, int row)
    {
        auto item = itemAt<TableImageItem>(screen, section, row);
        return item ? item->imageURL() : QString();
    }

    // A click in the middle of a row, where a finger taps it.
    static void tapRow(TableView *table, const IndexPath &path)
    {
        table->scrollToRowAtIndexPath(path, TableView::ScrollPosition::Middle, false);
        const QRect row = table->rectForRowAtIndexPath(path).translated(-table->contentOffset());
        QWidget *viewport = table;
        QWidget *target = viewport->childAt(row.center());
        if (!target)
            target = viewport;
        UserInput::click(target, target->mapFrom(viewport, row.center()));
    }

    static void pressReturn(QWidget *field) { UserInput::key(field, Qt::Key_Return, u"\r"_s); }

    static void snapshot(const QString &name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(), name));
    }

    std::shared_ptr<ManualClock> clock;
};
