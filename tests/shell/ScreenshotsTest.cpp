// Shows a full-screen modal screen and a table screen with the built-in default theme and saves
// their pictures under the build folder (tests/screenshots) for a person to look at.

#include "ScreenFixture.h"

#include "Classes/shell/screens/AppTableViewController.h"
#include "Classes/shell/screens/KolvoController.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/tables/ListDataSource.h"
#include "platform/ui/tables/TableTextItem.h"

#include <QLabel>

namespace {

// A welcome-like screen: a title and a button inside the rounded container.
class SampleFullScreen : public KolvoController
{
protected:
    void loadView() override
    {
        KolvoController::loadView();
        auto *title = new QLabel(u"Welcome"_s, roundedContainer());
        title->setFont(SystemFont::boldSystemFont(24));
        title->setStyleSheet(u"color: white"_s);
        title->setAlignment(Qt::AlignCenter);
        title->setGeometry(0, 40, containerRect().width(), 40);
        auto *button = new StyledButton(roundedContainer());
        button->setTitleForState(u"Get Started"_s, ControlState::Normal);
        button->setStylesWithSelector(u"primaryButton:"_s);
        button->setGeometry(30, containerRect().height() - 80, containerRect().width() - 60, 44);
    }
};

class SampleTable : public AppTableViewController
{
public:
    SampleTable()
    {
        setTitle(u"Messages"_s);
        QList<TableItemPtr> rows;
        for (const QString &text : {u"Anna"_s, u"Ben"_s, u"Carla"_s, u"Dmitri"_s})
            rows.append(TableTextItem::itemWithText(text));
        setDataSource(ListDataSource::dataSourceWithItems(rows));
        navigationItem()->setRightBarButtonItem(editBarButton());
    }

protected:
    void loadView() override
    {
        AppTableViewController::loadView();
        tableView()->setBackgroundColor(Qt::transparent);
        tableView()->setCellBackgroundColor(QColor(255, 255, 255, 200));
        setBackgroundImage(GlobalStyleSheet().headerControllerBackgroundImage());
    }
};

} // namespace

class ScreenshotsTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The real bundle with its built-in themes.
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
        selectTheme(u"default"_s);
        GlobalStyleSheet::install();
    }
};

TEST_F(ScreenshotsTest, FullScreenAndTableScreenWithTheDefaultTheme)
{
    ASSERT_EQ(Themer::sharedInstance().themeName(), u"default"_s);
    ASSERT_TRUE(Themer::sharedInstance().hasThemeDictionary());
    ApplicationWindow &window = shownWindow();
    auto *table = new SampleTable;
    window.setRootViewController(new NavigationController(table));
    ASSERT_TRUE(waitUntil([&] { return table->isViewVisible(); }));
    QCoreApplication::processEvents();
    const QImage tableShot = window.grab().toImage();
    ASSERT_TRUE(saveScreenshot(tableShot, u"AppTableViewController"_s));
    EXPECT_EQ(tableShot.size(), QSize(320, 480));
    // The navigation bar takes the theme's tint (0, 64, 82): blue-green, dark.
    const QColor bar(tableShot.pixel(160, 20 + 6));
    EXPECT_GT(bar.blue(), bar.red());
    EXPECT_LT(bar.lightness(), 120);
    // Below the rows the theme's dark background shows through the clear table.
    const QColor below(tableShot.pixel(160, 470));
    EXPECT_LT(below.lightness(), 80);

    auto *screen = new SampleFullScreen;
    window.rootViewController()->presentModalViewController(screen, false);
    ASSERT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
    QCoreApplication::processEvents();
    const QImage fullShot = window.grab().toImage();
    ASSERT_TRUE(saveScreenshot(fullShot, u"KolvoController"_s));
    // The container's green border 10 points in from the left edge, below the status bar.
    const QColor border(fullShot.pixel(10, 20 + 200));
    EXPECT_GT(border.green(), border.red());
    EXPECT_GT(border.green(), 120);
    // Inside, the skin's dark picture under the translucent black panel.
    EXPECT_LT(QColor(fullShot.pixel(160, 20 + 150)).lightness(), 60);
}
