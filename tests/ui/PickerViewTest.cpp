#include "UiFixture.h"
#include "WindowTyping.h"

#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/PickerViewDataSource.h"
#include "platform/ui/controls/PickerViewDelegate.h"
#include "platform/ui/controls/PickerWheel.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QWheelEvent>
#include <QtTest/QTest>

namespace {

// Hours and minutes, as a duration screen offers them; optionally with row views.
class DurationWheels : public PickerViewDataSource, public PickerViewDelegate
{
public:
    int numberOfComponentsInPickerView(PickerView *) override { return components; }
    int pickerViewNumberOfRowsInComponent(PickerView *, int component) override
    {
        return component == 0 ? hours : 4;
    }
    QString pickerViewTitleForRow(PickerView *, int row, int component) override
    {
        return component == 0 ? QString("%1 hours").arg(row) : QString("%1 minutes").arg(row * 15);
    }
    QWidget *pickerViewViewForRow(PickerView *, int row, int component) override
    {
        if (!rowViews)
            return nullptr;
        if (reuseViews && made.value({component, row}))
            return made.value({component, row});
        auto *label = new QLabel(QString("view %1/%2").arg(component).arg(row));
        made.insert({component, row}, label);
        return label;
    }
    int pickerViewRowHeightForComponent(PickerView *, int) override { return rowHeight; }
    bool pickerViewIsRowEnabled(PickerView *, int row, int component) override
    {
        return component != 1 || row != 3;
    }
    void pickerViewDidSelectRow(PickerView *, int row, int component) override
    {
        chosen.append({component, row});
    }

    int components = 2;
    int hours = 13;
    int rowHeight = 0;
    bool rowViews = false;
    bool reuseViews = false;
    QHash<QPair<int, int>, QPointer<QWidget>> made;
    QList<QPair<int, int>> chosen;
};

using Choices = QList<QPair<int, int>>;

// A turn of the mouse wheel by `notches` (positive turns towards the earlier rows), over a point
// of the widget.
void turnMouseWheel(QWidget *widget, const QPoint &at, int notches)
{
    QWheelEvent event(QPointF(at), widget->mapToGlobal(QPointF(at)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(widget, &event);
}

// The point in the middle of a row, in the wheel's coordinates.
QPoint rowPoint(PickerView *picker, int row, int component)
{
    PickerWheel *wheel = picker->wheelForComponent(component);
    return wheel->mapFrom(picker, picker->rectForRow(row, component).center());
}

} // namespace

class PickerViewTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        picker = makePicker();
        picker->show();
    }

    std::unique_ptr<PickerView> makePicker()
    {
        auto made = std::make_unique<PickerView>();
        made->resize(320, 216);
        made->setDelegate(&rows);
        made->setDataSource(&rows);
        made->setShowsSelectionIndicator(true);
        return made;
    }

    // The chosen row of each component is drawn exactly in its band, and the band is the
    // middle of the picker.
    void expectChosenRowsInTheBand(PickerView *shown, const char *when)
    {
        for (int component = 0; component < shown->numberOfComponents(); ++component) {
            const QRect band = shown->selectionBandForComponent(component);
            EXPECT_NEAR(band.center().y(), shown->height() / 2, 1) << when;
            EXPECT_EQ(shown->rectForRow(shown->selectedRowInComponent(component), component), band)
                << when << " component " << component;
        }
    }

    DurationWheels rows;
    std::unique_ptr<PickerView> picker;
};

TEST_F(PickerViewTest, TwoComponentsWithTitlesSideBySideInTheFrame)
{
    ASSERT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 13);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 4);
    EXPECT_EQ(picker->titleForRow(2, 1), "30 minutes");
    EXPECT_FALSE(picker->isRowEnabled(3, 1));
    EXPECT_TRUE(picker->isRowEnabled(2, 1));
    EXPECT_FALSE(picker->isRowEnabled(99, 1));
    const int share = (320 - 2 * PickerView::frameMargin - PickerView::wheelGap) / 2;
    EXPECT_EQ(picker->wheelForComponent(0)->geometry(),
              QRect(PickerView::frameMargin, 0, share, 216));
    EXPECT_EQ(picker->wheelForComponent(1)->x(),
              PickerView::frameMargin + share + PickerView::wheelGap);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    expectChosenRowsInTheBand(picker.get(), "at first");
}

// Each row chosen before the picker is on show, the first and last rows included, rests in the
// band once it shows, and stays there through a resize (the landscape wheel), a new row height
// and a restyle of the window (a theme change).
TEST_F(PickerViewTest, APreselectedRowRestsInTheBandThroughLayoutResizeAndThemeChange)
{
    for (const int row : {0, 6, 12}) {
        SCOPED_TRACE(row);
        QWidget window;
        window.resize(320, 260);
        auto fresh = makePicker();
        fresh->setParent(&window);
        fresh->selectRow(row, 0, false);
        fresh->selectRow(std::min(row, 3), 1, true);
        window.show();
        fresh->show();
        fresh->setGeometry(0, 0, 320, 216);
        QCoreApplication::processEvents();
        expectChosenRowsInTheBand(fresh.get(), "shown");
        fresh->setGeometry(0, 0, 480, 162);
        QCoreApplication::processEvents();
        expectChosenRowsInTheBand(fresh.get(), "resized");
        rows.rowHeight = 32;
        window.setStyleSheet("QWidget { font-size: 26px; background: #203040; }");
        fresh->reloadAllComponents();
        QCoreApplication::processEvents();
        expectChosenRowsInTheBand(fresh.get(), "restyled");
        EXPECT_EQ(fresh->selectionBandForComponent(0).height(), 32);
        EXPECT_EQ(fresh->selectedRowInComponent(0), row);
        // The window's new colours do not cover the wheels.
        const QImage restyled = fresh->grab().toImage();
        const QRect band = fresh->selectionBandForComponent(0);
        EXPECT_GT(restyled.pixelColor(band.left() + 3, band.center().y()).lightness(), 200);
        if (row == 6)
            saveScreenshot(restyled, "picker-restyled");
        rows.rowHeight = 0;
    }
    EXPECT_TRUE(rows.chosen.isEmpty());
}

TEST_F(PickerViewTest, ArrowKeysTurnTheFocusedWheelOneRowAndLeftRightChangeWheels)
{
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    picker->setFocus();
    PickerWheel *hours = picker->wheelForComponent(0);
    PickerWheel *minutes = picker->wheelForComponent(1);
    ASSERT_TRUE(hours->hasFocus());
    QTest::keyClick(picker->windowHandle(), Qt::Key_Down);
    QTest::keyClick(picker->windowHandle(), Qt::Key_Down);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    QTest::keyClick(picker->windowHandle(), Qt::Key_Up);
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    QTest::keyClick(picker->windowHandle(), Qt::Key_End);
    EXPECT_EQ(picker->selectedRowInComponent(0), 12);
    // Past the end nothing turns and nothing is reported.
    QTest::keyClick(picker->windowHandle(), Qt::Key_Down);
    QTest::keyClick(picker->windowHandle(), Qt::Key_Right);
    EXPECT_TRUE(minutes->hasFocus());
    QTest::keyClick(picker->windowHandle(), Qt::Key_Down);
    QTest::keyClick(picker->windowHandle(), Qt::Key_Left);
    EXPECT_TRUE(hours->hasFocus());
    QTest::keyClick(picker->windowHandle(), Qt::Key_Home);
    EXPECT_EQ(rows.chosen, (Choices{{0, 1}, {0, 2}, {0, 1}, {0, 12}, {1, 1}, {0, 0}}));
    expectChosenRowsInTheBand(picker.get(), "after keys");
}

TEST_F(PickerViewTest, EachMouseWheelNotchTurnsOneRow)
{
    PickerWheel *hours = picker->wheelForComponent(0);
    turnMouseWheel(hours, hours->rect().center(), -1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    turnMouseWheel(hours, hours->rect().center(), -3);
    EXPECT_EQ(picker->selectedRowInComponent(0), 4);
    turnMouseWheel(hours, hours->rect().center(), 1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    // A fine-grained wheel turns a row once its steps add up to a notch.
    QWheelEvent half(QPointF(10, 10), hours->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -60),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(hours, &half);
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    QApplication::sendEvent(hours, &half);
    EXPECT_EQ(picker->selectedRowInComponent(0), 4);
    // Up at the first row does nothing.
    picker->selectRow(0, 0, false);
    turnMouseWheel(hours, hours->rect().center(), 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_EQ(rows.chosen, (Choices{{0, 1}, {0, 4}, {0, 3}, {0, 4}}));
    expectChosenRowsInTheBand(picker.get(), "after the wheel");
}

TEST_F(PickerViewTest, AClickOnARowBringsItIntoTheBand)
{
    PickerWheel *minutes = picker->wheelForComponent(1);
    QTest::mouseClick(minutes, Qt::LeftButton, Qt::NoModifier, rowPoint(picker.get(), 2, 1));
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    expectChosenRowsInTheBand(picker.get(), "after a click below");
    QTest::mouseClick(minutes, Qt::LeftButton, Qt::NoModifier, rowPoint(picker.get(), 1, 1));
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    // A click on the row in the band, or on the frame's empty rows above the first, changes
    // nothing.
    QTest::mouseClick(minutes, Qt::LeftButton, Qt::NoModifier, rowPoint(picker.get(), 1, 1));
    picker->selectRow(0, 1, false);
    QTest::mouseClick(minutes, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);
    EXPECT_EQ(rows.chosen, (Choices{{1, 2}, {1, 1}}));
}

TEST_F(PickerViewTest, AClickGivesTheWheelTheKeysUnlessTheWheelsTakeNoFocus)
{
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    PickerWheel *minutes = picker->wheelForComponent(1);
    QTest::mouseClick(minutes, Qt::LeftButton, Qt::NoModifier, rowPoint(picker.get(), 1, 1));
    EXPECT_TRUE(minutes->hasFocus());
    QTest::keyClick(picker->windowHandle(), Qt::Key_Down);
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    picker->setWheelsTakeFocus(false);
    PickerWheel *hours = picker->wheelForComponent(0);
    QTest::mouseClick(hours, Qt::LeftButton, Qt::NoModifier, rowPoint(picker.get(), 1, 0));
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    EXPECT_FALSE(hours->hasFocus());
    EXPECT_EQ(rows.chosen, (Choices{{1, 1}, {1, 2}, {0, 1}}));
}

TEST_F(PickerViewTest, ADragTurnsTheWheelAndRestsOnTheNearestRow)
{
    PickerWheel *hours = picker->wheelForComponent(0);
    const QPoint start = hours->rect().center();
    QTest::mousePress(hours, Qt::LeftButton, Qt::NoModifier, start);
    // Up by 2.4 rows of 44 points, in steps.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(hours, start - QPoint(0, 106 * step / 4));
    EXPECT_FALSE(hours->isSettled());
    EXPECT_TRUE(rows.chosen.isEmpty());
    QTest::mouseRelease(hours, Qt::LeftButton, Qt::NoModifier, start - QPoint(0, 106));
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_EQ(rows.chosen, (Choices{{0, 2}}));
    expectChosenRowsInTheBand(picker.get(), "after a drag");
    // A drag far past the first row comes back to it.
    QTest::mousePress(hours, Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
    QTest::mouseMove(hours, QPoint(40, 120));
    QTest::mouseMove(hours, QPoint(40, 210));
    QTest::mouseRelease(hours, Qt::LeftButton, Qt::NoModifier, QPoint(40, 210));
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_EQ(rows.chosen, (Choices{{0, 2}, {0, 0}}));
}

// With animations on, a quick run of notches turns the wheel once and tells the delegate once,
// when the wheel has come to rest.
TEST_F(PickerViewTest, TheDelegateHearsOncePerSettledTurn)
{
    Animation::setDurationsDisabled(false);
    PickerWheel *hours = picker->wheelForComponent(0);
    for (int notch = 0; notch < 3; ++notch)
        turnMouseWheel(hours, hours->rect().center(), -1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    EXPECT_FALSE(hours->isSettled());
    EXPECT_TRUE(rows.chosen.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return hours->isSettled(); }));
    EXPECT_EQ(rows.chosen, (Choices{{0, 3}}));
    expectChosenRowsInTheBand(picker.get(), "settled");
    // A turn there and back again reports nothing: the wheel rests where it was.
    turnMouseWheel(hours, hours->rect().center(), -1);
    turnMouseWheel(hours, hours->rect().center(), 1);
    ASSERT_TRUE(waitUntil([&] { return hours->isSettled(); }));
    EXPECT_EQ(rows.chosen, (Choices{{0, 3}}));
    // An animated selection in code is silent too.
    picker->selectRow(9, 0, true);
    ASSERT_TRUE(waitUntil([&] { return hours->isSettled(); }));
    EXPECT_EQ(rows.chosen, (Choices{{0, 3}}));
    expectChosenRowsInTheBand(picker.get(), "selected in code");
    Animation::setDurationsDisabled(true);
}

TEST_F(PickerViewTest, TypingTheStartOfATitleTurnsTheFocusedWheelToIt)
{
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    picker->wheelForComponent(1)->setFocus();
    typeThroughWindow(picker->windowHandle(), "30");
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    // A key that continues no title starts a new prefix; one that starts none changes nothing.
    typeThroughWindow(picker->windowHandle(), "1x");
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    // Disabled rows are not chosen by typing ("45 minutes" is off).
    QTest::keyClick(picker->windowHandle(), Qt::Key_4);
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    EXPECT_EQ(rows.chosen, (Choices{{1, 2}, {1, 1}}));
}

TEST_F(PickerViewTest, SelectingInCodeIsSilentAndOutOfRangeIsIgnored)
{
    picker->selectRow(5, 0, true);
    picker->selectRow(99, 0, false);
    picker->selectRow(1, 7, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 5);
    EXPECT_EQ(picker->selectedRowInComponent(7), -1);
    EXPECT_TRUE(rows.chosen.isEmpty());
    // A reload keeps the selection where it still fits, and in the band.
    rows.hours = 3;
    picker->reloadComponent(0);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    expectChosenRowsInTheBand(picker.get(), "reloaded");
    rows.hours = 0;
    picker->reloadComponent(0);
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
    EXPECT_TRUE(rows.chosen.isEmpty());
}

TEST_F(PickerViewTest, RowViewsTurnWithTheWheel)
{
    rows.components = 1;
    rows.rowViews = true;
    picker->reloadAllComponents();
    ASSERT_EQ(picker->numberOfComponents(), 1);
    auto *label = qobject_cast<QLabel *>(picker->viewForRow(4, 0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "view 0/4");
    EXPECT_EQ(picker->wheelForComponent(0)->width(), 320 - 2 * PickerView::frameMargin);
    // The row view sits on its row; one far from the band is not shown.
    EXPECT_FALSE(label->isVisible());
    PickerWheel *wheel = picker->wheelForComponent(0);
    QTest::mouseClick(wheel, Qt::LeftButton, Qt::NoModifier, rowPoint(picker.get(), 2, 0));
    QTest::mouseClick(wheel, Qt::LeftButton, Qt::NoModifier, rowPoint(picker.get(), 4, 0));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->geometry().translated(wheel->pos()), picker->selectionBandForComponent(0));
    EXPECT_EQ(rows.chosen, (Choices{{0, 2}, {0, 4}}));
    // A reload takes new views and frees the old ones, unless they are handed over again.
    const QPointer<QWidget> old = label;
    picker->reloadAllComponents();
    EXPECT_TRUE(old.isNull());
    rows.reuseViews = true;
    const QPointer<QWidget> kept = picker->viewForRow(4, 0);
    picker->reloadAllComponents();
    EXPECT_FALSE(kept.isNull());
    EXPECT_EQ(picker->viewForRow(4, 0), kept.data());
    EXPECT_EQ(kept->geometry().translated(wheel->pos()), picker->selectionBandForComponent(0));
    picker->setAlpha(0.5);
    EXPECT_DOUBLE_EQ(picker->alpha(), 0.5);
    EXPECT_TRUE(picker->isVisible());
    // Alpha 0 hides the picker; clicks can no longer reach it.
    picker->setAlpha(0);
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(PickerViewTest, APickerWithAPreselectedRowLooksLikeAPhonesWheel)
{
    picker->selectRow(2, 0, false);
    picker->selectRow(1, 1, false);
    QCoreApplication::processEvents();
    const QImage image = picker->grab().toImage();
    ASSERT_TRUE(saveScreenshot(image, "picker-preselected"));
    // The band's glass tints the chosen row: the middle of the band is bluish, the middle of the
    // row above it plain.
    const QRect band = picker->selectionBandForComponent(0);
    const QColor inBand = image.pixelColor(band.left() + 2, band.center().y());
    const QColor above = image.pixelColor(band.left() + 2, band.center().y() - 44);
    EXPECT_GT(inBand.blue(), inBand.red() + 5);
    EXPECT_LT(std::abs(above.blue() - above.red()), 5);
    // The wheels are shaded towards the frame, top and bottom.
    const QColor top = image.pixelColor(band.left() + 2, 2);
    EXPECT_LT(top.lightness(), above.lightness() - 60);
    // The frame is dark.
    EXPECT_LT(image.pixelColor(3, 108).lightness(), 90);
}
