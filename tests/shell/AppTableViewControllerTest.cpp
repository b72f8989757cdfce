/*
 * Exercises a table screen's bar buttons, background picture and rotation. A recording subclass
 * notes button presses and exposes the reload of its view, so a test can trigger a button or
 * replace the view and then look at what the screen kept. Two tests size the view by hand and
 * compare exact rectangles; the last puts the screen in a shown window and turns the device
 * instead. Texts and device facts are shared by the process, so they are set before the screen
 * that reads them is built.
 */
#include "ScreenFixture.h"

#include "Classes/shell/screens/AppTableViewController.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/tables/TableView.h"

namespace {

class RecordingTable : public AppTableViewController
{
public:
    // Noting the presses in one list shows which action ran and also in what order.
    void onEditButton() override { presses.append(u"edit"_s); }
    void onDoneButton() override { presses.append(u"done"_s); }
    // Makes the view afresh, as after the old one was unloaded.
    void reloadView() { loadView(); }

    QStringList presses;
};

QImage picture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    return image;
}

} // namespace

class AppTableViewControllerTest : public ScreenFixture
{
protected:
    void TearDown() override
    {
        // The texts table is static and would otherwise reach later tests.
        Localizer::setTable({});
        ScreenFixture::TearDown();
    }
};

TEST_F(AppTableViewControllerTest, EditAndDoneButtonsCallTheirActionsAndCanBeMadeAfresh)
{
    Localizer::setTable({{u"Edit"_s, u"Edit rows"_s}});
    RecordingTable table;
    // A QPointer turns null when its object is deleted, so it can be asked later whether the old
    // button is gone; a raw pointer would dangle.
    QPointer<BarButtonItem> edit = table.editBarButton();
    QPointer<BarButtonItem> done = table.doneBarButton();
    ASSERT_TRUE(edit && done);
    EXPECT_EQ(edit->title(), u"Edit rows"_s);
    EXPECT_EQ(edit->style(), BarButtonItem::Style::Bordered);
    EXPECT_EQ(done->system(), BarButtonItem::SystemItem::Done);
    edit->trigger();
    done->trigger();
    EXPECT_EQ(table.presses, (QStringList{u"edit"_s, u"done"_s}));

    table.refreshButtons();
    EXPECT_NE(table.editBarButton(), edit.data());
    EXPECT_NE(table.doneBarButton(), done.data());
    // Deferred deletions wait for an event loop, and none runs here, so they are delivered by hand
    // before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(edit.isNull());
    EXPECT_TRUE(done.isNull());
    // The list ended with "done" until now, so "edit" at its end shows that the new button is
    // connected too.
    table.editBarButton()->trigger();
    EXPECT_EQ(table.presses.last(), u"edit"_s);
}

TEST_F(AppTableViewControllerTest,
       BackgroundImageViewIsMadeLazilyBehindEverythingAndDroppedWithTheView)
{
    RecordingTable table;
    // Reading must not create the view: both getters answer empty until a picture is set.
    EXPECT_TRUE(table.backgroundImage().isNull());
    EXPECT_EQ(table.backgroundImageView(), nullptr);

    QWidget *view = table.view();
    ASSERT_EQ(view->size(), QSize(320, 460));
    table.setBackgroundImage(picture(QSize(9, 9)));
    QPointer<URLImageView> first = table.backgroundImageView();
    ASSERT_TRUE(first);
    // A square of 480 centred in 320 by 460: (320 - 480) / 2 = -80 and (460 - 480) / 2 = -10.
    EXPECT_EQ(first->geometry(), QRect(-80, -10, 480, 480));
    EXPECT_EQ(table.backgroundImage().size(), QSize(9, 9));
    // Qt keeps child widgets in stacking order, so the first direct child is painted behind the
    // others.
    EXPECT_EQ(view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).first(), first.data());

    // A second picture goes into the same view.
    table.setBackgroundImage(picture(QSize(4, 4)));
    EXPECT_EQ(table.backgroundImageView(), first.data());
    EXPECT_EQ(table.backgroundImage().size(), QSize(4, 4));

    table.reloadView();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(table.backgroundImageView(), nullptr);
    EXPECT_TRUE(table.backgroundImage().isNull());
    QWidget *newView = table.view();
    ASSERT_NE(newView, nullptr);
    table.setBackgroundImage(picture(QSize(6, 6)));
    ASSERT_TRUE(table.backgroundImageView());
    EXPECT_EQ(table.backgroundImageView()->parentWidget(), newView);
    const QList<QWidget *> children = newView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(children.first(), table.backgroundImageView());
    // indexOf() answers -1 for a missing child and 0 for the bottom one, so a positive index means
    // present and above the picture.
    EXPECT_GT(children.indexOf(table.tableView()), 0);
}

TEST_F(AppTableViewControllerTest, AppearingSizesTheHeaderAndFramesTheBackground)
{
    RecordingTable table;
    QWidget *view = table.view();
    auto *header = new QWidget;
    header->resize(100, 30);
    table.tableView()->setTableHeaderView(header);
    table.setBackgroundImage(picture(QSize(3, 3)));
    view->resize(480, 256);
    table.tableView()->resize(480, 256);
    table.beginAppearance(true, false);
    EXPECT_EQ(header->width(), table.tableView()->width());
    EXPECT_EQ(header->height(), 30);
    // Centred again, now in 480 by 256: the width fits exactly and (256 - 480) / 2 = -112.
    EXPECT_EQ(table.backgroundImageView()->geometry(), QRect(0, -112, 480, 480));
    table.endAppearance(true, false);

    view->resize(320, 460);
    // The frame follows the view's current size, so the resize has to come first.
    table.willAnimateRotationToInterfaceOrientation(Device::Orientation::Portrait, 0);
    EXPECT_EQ(table.backgroundImageView()->geometry(), QRect(-80, -10, 480, 480));
}

TEST_F(AppTableViewControllerTest, TableScreensTurnWithTheDevice)
{
    using O = Device::Orientation;
    struct Case
    {
        const char *what;
        Device::Facts facts;
        QList<O> supported;
    };
    // Upside-down portrait is the one orientation that tells the two devices apart.
    const QList<Case> cases = {
        {"phone", Device::phoneFacts(), {O::Portrait, O::LandscapeLeft, O::LandscapeRight}},
        {"tablet",
         Device::padFacts(),
         {O::Portrait, O::PortraitUpsideDown, O::LandscapeLeft, O::LandscapeRight}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Device::current().setFacts(c.facts);
        RecordingTable table;
        for (O orientation :
             {O::Portrait, O::PortraitUpsideDown, O::LandscapeLeft, O::LandscapeRight}) {
            EXPECT_EQ(table.shouldAutorotateToInterfaceOrientation(orientation),
                      c.supported.contains(orientation));
        }
    }
}

TEST_F(AppTableViewControllerTest, ATableScreenOnTopTurnsAndReframesItsBackground)
{
    ApplicationWindow &window = shownWindow();
    auto *table = new RecordingTable;
    window.setRootViewController(new NavigationController(table));
    table->setBackgroundImage(picture(QSize(3, 3)));
    ASSERT_TRUE(waitUntil([&] { return table->isViewVisible(); }));

    ASSERT_TRUE(
        Application::sharedInstance().setDeviceOrientation(Device::Orientation::LandscapeLeft));
    const QRect bounds = table->view()->rect();
    // Makes sure that the view has really turned; otherwise the comparison below could pass on the
    // old portrait bounds.
    EXPECT_GT(bounds.width(), bounds.height());
    EXPECT_EQ(QRectF(table->backgroundImageView()->geometry()),
              Themer::backgroundRectFromBounds(QRectF(bounds)));
}
