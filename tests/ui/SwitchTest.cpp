// The on/off switch and the settings rows that carry it, driven with real mouse and key events.
#include "GroupedScreenSupport.h"

#include "platform/ui/controls/Switch.h"
#include "platform/ui/text/TextField.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A range rather than one exact colour. White fails because its red of 255 is not below 140, which
// is how a green track is told from the white knob.
bool isGreen(const QColor &color)
{
    return color.green() > 180 && color.red() < 140 && color.blue() < 160;
}

// All three channels have to be above 235. No colour can pass both this and isGreen, which needs
// red below 140.
bool isWhitish(const QColor &color)
{
    return color.red() > 235 && color.green() > 235 && color.blue() > 235;
}

// Presses on the knob, moves the pointer by `dx` in steps and lets go there.
void dragKnob(Switch *sw, int dx)
{
    // Read once, before the press, so the offsets below count from the point of the press even
    // though the knob moves during the drag.
    const QPoint from = sw->knobRect().center().toPoint();
    QTest::mousePress(sw, Qt::LeftButton, Qt::NoModifier, from);
    // With dx = 30 the pointer stops at 6, 12, 18, 24 and 30. Multiplying before dividing matters:
    // step / 5 in whole numbers would be 0 until the last step and the drag would become a single
    // jump.
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(sw, from + QPoint(dx * step / 5, 0));
    QTest::mouseRelease(sw, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
}

} // namespace

// Puts one switch and one text field on a common host inside the shown window, so focus can move
// between them as in a real form.
class SwitchTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        host = new QWidget(&shownWindow());
        host->setGeometry(0, 60, 320, 120);
        sw = new Switch(host);
        sw->move(20, 20);
        field = new TextField(host);
        field->setGeometry(20, 70, 200, 30);
        // A child added to a window that is already visible stays hidden until it is shown.
        // Showing the host last brings up the switch and the field with it.
        host->show();
    }

    void TearDown() override
    {
        // The host owns the switch and the field, so this one delete ends all three. It comes
        // before the base clean-up: if the window went first it would take the host along and this
        // pointer would dangle.
        delete host;
        UiFixture::TearDown();
    }

    QWidget *host = nullptr;
    Switch *sw = nullptr;
    TextField *field = nullptr;
};

TEST_F(SwitchTest, ClickSpaceAndDragEachChangeTheValueOnceWithOneSignal)
{
    // One spy covers the whole test, so the six actions below must add up to exactly six signals.
    // A second signal from one action would spoil the count.
    QSignalSpy changes(sw, &Switch::valueChanged);
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(sw->size(), QSize(Switch::switchWidth, Switch::switchHeight));

    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_TRUE(sw->isOn());
    // Read straight after the click, without waiting, so the knob must already report its end
    // position: 1.0 for on.
    EXPECT_DOUBLE_EQ(sw->knobPosition(), 1.0);
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_FALSE(sw->isOn());

    sw->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(sw->hasFocus());
    QTest::keyClick(sw, Qt::Key_Space);
    EXPECT_TRUE(sw->isOn());
    QTest::keyClick(sw, Qt::Key_Space);
    EXPECT_FALSE(sw->isOn());

    dragKnob(sw, 30);
    EXPECT_TRUE(sw->isOn());
    EXPECT_DOUBLE_EQ(sw->knobPosition(), 1.0);
    dragKnob(sw, -30);
    EXPECT_FALSE(sw->isOn());

    // An ASSERT, because the loop below indexes the recorded signals and must not run past their
    // end.
    ASSERT_EQ(changes.size(), 6);
    // Each signal carries the new value as its first argument. Two clicks, two presses of Space
    // and two drags each go on and then off.
    const QList<bool> expected{true, false, true, false, true, false};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(changes.at(i).at(0).toBool(), expected.at(i)) << i;
}

// What counts is where the pointer is let go, not the path it took: 10, 25, 5, 0 crosses the
// middle and comes back, and the switch stays off.
TEST_F(SwitchTest, ADragSettlesOnTheSideWhereTheKnobIsLetGo)
{
    struct Case
    {
        const char *name;
        bool startOn;
        QList<int> moves; // pointer positions relative to the press, in order
        bool endsOn;
    };
    const Case cases[] = {
        {"short drag towards on stays off", false, {4, 8}, false},
        {"past the middle turns on", false, {6, 12, 18}, true},
        {"across and back stays off", false, {10, 25, 5, 0}, false},
        {"beyond the switch still on", false, {40, 80, 120}, true},
        {"from on back past the middle", true, {-6, -12, -18}, false},
        {"from on, a short drag keeps on", true, {-4, -6}, true},
    };
    for (const Case &c : cases) {
        // Set before the spy exists, so the count below covers the drag alone. The knob's place is
        // read afterwards because it depends on this value.
        sw->setOn(c.startOn);
        QSignalSpy changes(sw, &Switch::valueChanged);
        const QPoint from = sw->knobRect().center().toPoint();
        QTest::mousePress(sw, Qt::LeftButton, Qt::NoModifier, from);
        qreal lastKnob = sw->knobPosition();
        for (int dx : c.moves) {
            QTest::mouseMove(sw, from + QPoint(dx, 0));
            // Kept because the release snaps the knob to 0.0 or 1.0. The check below covers the
            // cases that end 6 to 19 pixels from the press, here 8, 18, -18 and -6. At -18 a value
            // above 0 means the knob has not reached the off end yet.
            lastKnob = sw->knobPosition();
        }
        // The knob follows the pointer while the button is down.
        if (qAbs(c.moves.last()) >= 6 && qAbs(c.moves.last()) < 20)
            EXPECT_GT(lastKnob, 0.0) << c.name;
        QTest::mouseRelease(sw, Qt::LeftButton, Qt::NoModifier, from + QPoint(c.moves.last(), 0));
        EXPECT_EQ(sw->isOn(), c.endsOn) << c.name;
        EXPECT_DOUBLE_EQ(sw->knobPosition(), c.endsOn ? 1.0 : 0.0) << c.name;
        // A signal goes with a changed value, not with a crossing of the middle: the drag across
        // and back passes it twice and sends none.
        EXPECT_EQ(changes.size(), c.startOn != c.endsOn ? 1 : 0) << c.name;
    }
}

TEST_F(SwitchTest, CodeChangesAndDisabledSwitchesSendNothing)
{
    // Stays in place to the end, so the single isEmpty() check covers the change from code, the
    // abandoned press and all input to the disabled switch.
    QSignalSpy changes(sw, &Switch::valueChanged);
    sw->setOn(true, true);
    EXPECT_TRUE(sw->isOn());
    EXPECT_DOUBLE_EQ(sw->knobPosition(), 1.0);

    // A press that slides off the switch before it is let go is no click.
    QTest::mousePress(sw, Qt::LeftButton, Qt::NoModifier, QPoint(5, 15));
    QTest::mouseRelease(sw, Qt::LeftButton, Qt::NoModifier, QPoint(5, 200));
    EXPECT_TRUE(sw->isOn());

    // Taken while the switch is enabled and on. It is still on in the second picture, so the track
    // colours differ through the disabling and not through the value.
    const QImage enabledLook = sw->grab().toImage();
    sw->setEnabled(false);
    QTest::mouseClick(sw, Qt::LeftButton);
    dragKnob(sw, -30);
    sw->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sw, Qt::Key_Space);
    EXPECT_TRUE(sw->isOn());
    EXPECT_TRUE(changes.isEmpty());

    // Disabled, the green track is faded towards what lies under it.
    const QImage disabledLook = sw->grab().toImage();
    // The switch is on, so its knob is at the right and a point 12 pixels from the left lies on
    // bare track.
    const QPoint trackPoint(12, Switch::switchHeight / 2);
    EXPECT_TRUE(isGreen(enabledLook.pixelColor(trackPoint)));
    // Red is the telling channel: it is low in the green track and rises as the track fades
    // towards a lighter background.
    EXPECT_GT(disabledLook.pixelColor(trackPoint).red(), enabledLook.pixelColor(trackPoint).red());
}

TEST_F(SwitchTest, AClickLeavesTheKeyboardInTheFieldBeingEdited)
{
    // The field has to be editing before the click, or the last two checks would say nothing about
    // the click leaving it alone.
    ASSERT_TRUE(field->becomeFirstResponder());
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_TRUE(sw->isOn());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
}

class SwitchRowsTest : public UiFixture
{
};

TEST_F(SwitchRowsTest, SettingsSwitchRowsLookAndActLikeAPhonesSettings)
{
    shownWindow();
    // The items are made outside the lambda, which copies the shared pointers. The test therefore
    // holds the very items the screen shows and can reach their switches directly.
    auto preview = TableControlItem::itemWithCaptionAndSwitch("Show Preview", true);
    auto hideAds = TableControlItem::itemWithCaptionAndSwitch("Hide Ads", false);
    auto pictures = TableControlItem::itemWithCaptionAndSwitch("Show Pictures", true);
    auto emoticons = TableControlItem::itemWithCaptionAndSwitch("Emoticons", true);
    emoticons->switchControl()->setEnabled(false);
    GroupedTestScreen *screen = openGroupedScreen(
        this, "SwitchRowsScreen", "tt://switches", [=]() -> GroupedTestScreen::Sections {
            // The rows of each section come first, then the titles. The switches form section 1,
            // in the order preview, hideAds, pictures, emoticons, so emoticons is at {1, 3}.
            return {{{TableCaptionItem::itemWithText("+1 555 0100", "Number"),
                      TableLinkItem::itemWithText("Vicina", "tt://nowhere/vicina")},
                     {preview, hideAds, pictures, emoticons},
                     {TableLinkItem::itemWithText("Sounds", "tt://nowhere/sounds")}},
                    {"", "Display", ""}};
        });
    ASSERT_NE(screen, nullptr);
    TableView *table = screen->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(1), 4);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), TableViewCell::defaultRowHeight);

    // Each switch sits at the right of its row, centred in its height, within the row's box.
    for (int row = 0; row < 4; ++row) {
        auto *cell = static_cast<TableControlCell *>(table->cellForRowAtIndexPath({1, row}));
        ASSERT_NE(cell, nullptr);
        // qobject_cast gives null for a control of another type, so the check below tests the type
        // as well as the presence.
        auto *control = qobject_cast<Switch *>(cell->control());
        ASSERT_NE(control, nullptr) << row;
        // QRect::right() is the last pixel inside the rectangle, one less than left plus width,
        // hence the final -1.
        EXPECT_EQ(control->geometry().right(),
                  cell->width() - TableViewCell::groupedMargin - TableViewCell::padding - 1);
        // One pixel of slack for the rounding when an odd and an even height are centred on each
        // other.
        EXPECT_LE(qAbs(control->geometry().center().y() - cell->height() / 2), 1);
    }

    // A click on Hide Ads turns it on; the row is not selected by it.
    QSignalSpy adsChanges(hideAds->switchControl(), &Switch::valueChanged);
    QTest::mouseClick(hideAds->switchControl(), Qt::LeftButton);
    EXPECT_TRUE(hideAds->switchControl()->isOn());
    EXPECT_EQ(adsChanges.size(), 1);
    EXPECT_TRUE(screen->selected.isEmpty());
    // A drag across Show Pictures turns it off.
    dragKnob(pictures->switchControl(), -30);
    EXPECT_FALSE(pictures->switchControl()->isOn());
    // Dragged back on because the picture taken below expects a green track in this row.
    dragKnob(pictures->switchControl(), 30);
    EXPECT_TRUE(pictures->switchControl()->isOn());
    // The disabled one keeps its value and its caption is greyed.
    QTest::mouseClick(emoticons->switchControl(), Qt::LeftButton);
    EXPECT_TRUE(emoticons->switchControl()->isOn());
    auto *emoticonsCell = static_cast<TableControlCell *>(table->cellForRowAtIndexPath({1, 3}));
    EXPECT_NE(emoticonsCell->textLabel()->palette().color(QPalette::WindowText),
              StyleSheet::globalStyleSheet()->tableTextColor());

    // Taken after all the clicks and drags, so Hide Ads, which started off, is sampled as on.
    const QImage image = windowImage();
    ASSERT_TRUE(saveScreenshot(image, "SettingsSwitchRows"));
    // On: a green track with the white knob at its right; off: a white track, knob at the left.
    const auto trackSample = [&](const std::shared_ptr<TableControlItem> &item, bool knobSide) {
        const QRect r = rectInWindow(item->switchControl());
        // These offsets fit a switch that is on: 15 pixels in from the right hits the knob, 10
        // pixels in from the left hits the track.
        const int x = knobSide ? r.right() - 15 : r.left() + 10;
        return image.pixelColor(x, r.center().y());
    };
    EXPECT_TRUE(isGreen(trackSample(preview, false)));
    EXPECT_TRUE(isWhitish(trackSample(preview, true)));
    EXPECT_TRUE(isGreen(trackSample(hideAds, false)));
    EXPECT_TRUE(isGreen(trackSample(pictures, false)));
}

TEST_F(SwitchRowsTest, AnOffSwitchIsAWhiteTrackWithTheKnobAtTheLeft)
{
    shownWindow();
    auto vibrate = TableControlItem::itemWithCaptionAndSwitch("Vibrate", false);
    GroupedTestScreen *screen = openGroupedScreen(
        this, "OffSwitchScreen", "tt://offswitch", [=]() -> GroupedTestScreen::Sections {
            return {{{vibrate}}, {"When messages arrive"}};
        });
    ASSERT_NE(screen, nullptr);
    const QImage image = windowImage();
    ASSERT_TRUE(saveScreenshot(image, "SettingsSwitchOff"));
    const QRect r = rectInWindow(vibrate->switchControl());
    // The knob at the left and the track at the right are white; no green anywhere.
    EXPECT_TRUE(isWhitish(image.pixelColor(r.left() + 15, r.center().y())));
    // The offsets mirror those for a switch that is on: the knob is sampled 15 pixels from the
    // left, the track 10 from the right.
    EXPECT_TRUE(isWhitish(image.pixelColor(r.right() - 10, r.center().y())));
    // Both ends are included, since right() is still inside the rectangle. The scan follows the
    // middle line of the switch.
    for (int x = r.left(); x <= r.right(); ++x)
        EXPECT_FALSE(isGreen(image.pixelColor(x, r.center().y()))) << x;
    EXPECT_FALSE(vibrate->switchControl()->isOn());
}
