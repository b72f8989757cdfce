#include "UiFixture.h"
#include "WindowTyping.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/PickerViewDataSource.h"
#include "platform/ui/controls/PickerViewDelegate.h"
#include "platform/ui/controls/PickerWheel.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextFieldDelegate.h"

#include <QtTest/QTest>

namespace {

// A country wheel steered by typing into a hidden field, as a location editor does: a text
// with which a country's name begins turns the wheel to it and empties the field.
class CountryWheel : public PickerViewDataSource, public PickerViewDelegate
{
public:
    int numberOfComponentsInPickerView(PickerView *) override { return 1; }
    int pickerViewNumberOfRowsInComponent(PickerView *, int) override
    {
        return int(countries.size());
    }
    QString pickerViewTitleForRow(PickerView *, int row, int) override
    {
        return countries.value(row);
    }

    void steer(PickerView *picker, TextField *field)
    {
        const QString typed = field->text();
        for (int row = 0; row < countries.size(); ++row) {
            if (!typed.isEmpty() && countries.at(row).startsWith(typed)) {
                picker->selectRow(row, 0, true);
                field->clear();
                return;
            }
        }
    }

    QStringList countries{"Canada", "France", "Germany", "Ghana", "Italy", "United States"};
};

class ReturnCounter : public TextFieldDelegate
{
public:
    bool textFieldShouldReturn(TextField *) override
    {
        ++returned;
        return true;
    }
    int returned = 0;
};

// The number of distinct colours in a picture.
int concealedColourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

class ConcealedFieldTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        window.resize(320, 300);
        window.setStyleSheet("background: white;");
        picker = new PickerView(&window);
        picker->setGeometry(0, 0, 320, 216);
        picker->setShowsSelectionIndicator(true);
        picker->setDelegate(&countries);
        picker->setDataSource(&countries);
        // The hidden field keeps the keyboard when the wheel is clicked.
        picker->setWheelsTakeFocus(false);
        field = new TextField(&window);
        field->setGeometry(10, 240, 300, 31);
        field->setText("kept out of sight");
        field->setConcealed(true);
        field->clear();
        field->setUnusedKeysReceiver(picker->wheelForComponent(0));
        field->setDelegate(&returns);
        QObject::connect(field, &TextField::editingChanged, field,
                         [this] { countries.steer(picker, field); });
        NotificationCenter::defaultCenter().addObserver(
            this, Keyboard::willShowNotification(),
            [this](const Notification &) { posted.append("willShow"); });
        NotificationCenter::defaultCenter().addObserver(
            this, Keyboard::didShowNotification(),
            [this](const Notification &) { posted.append("didShow"); });
        NotificationCenter::defaultCenter().addObserver(
            this, Keyboard::willHideNotification(),
            [this](const Notification &) { posted.append("willHide"); });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(this);
        UiFixture::TearDown();
    }

    // Keys on the desktop keyboard, delivered through the window to whatever has the focus.
    void typeOnKeyboard(const QString &text) { typeThroughWindow(window.windowHandle(), text); }

    CountryWheel countries;
    ReturnCounter returns;
    QWidget window;
    PickerView *picker = nullptr;
    TextField *field = nullptr;
    QStringList posted;
};

TEST_F(ConcealedFieldTest, AConcealedFieldTakesTheKeyboardAndTheNotificationsFire)
{
    EXPECT_TRUE(field->isConcealed());
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(Keyboard::sharedInstance().isVisible());
    EXPECT_EQ(posted, (QStringList{"willShow", "didShow"}));
    // Shown again while it holds the keyboard: the keyboard stays, nothing more is posted.
    field->setConcealed(false);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(posted, (QStringList{"willShow", "didShow"}));
    field->setConcealed(true);
    field->resignFirstResponder();
    EXPECT_EQ(posted, (QStringList{"willShow", "didShow", "willHide"}));
    // A field hidden the ordinary way cannot hold the keyboard at all.
    TextField hidden(&window);
    hidden.hide();
    EXPECT_FALSE(hidden.becomeFirstResponder());
}

TEST_F(ConcealedFieldTest, TypingOnTheDesktopKeyboardSteersTheWheel)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    typeOnKeyboard("G");
    EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(0), 0), "Germany");
    EXPECT_EQ(field->text(), "");
    // Letters with which no country begins stay in the field.
    typeOnKeyboard("xy");
    EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(0), 0), "Germany");
    EXPECT_EQ(field->text(), "xy");
    field->clear();
    typeOnKeyboard("U");
    EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(0), 0), "United States");
    // Up and Down, which the field has no use for, turn the wheel.
    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(0), 0), "Italy");
    EXPECT_EQ(picker->rectForRow(picker->selectedRowInComponent(0), 0),
              picker->selectionBandForComponent(0));
    // A click on the wheel turns it and leaves the keyboard with the field.
    PickerWheel *wheel = picker->wheelForComponent(0);
    const QPoint ghana = wheel->mapFrom(picker, picker->rectForRow(3, 0).center());
    QTest::mouseClick(wheel, Qt::LeftButton, Qt::NoModifier, ghana);
    EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(0), 0), "Ghana");
    EXPECT_TRUE(field->hasFocus());
    typeOnKeyboard("F");
    EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(0), 0), "France");
    // Return reaches the field's delegate, which confirms the country.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(returns.returned, 1);
}

TEST_F(ConcealedFieldTest, AConcealedFieldDrawsNothingAndLetsClicksThrough)
{
    picker->hide();
    field->setText("Zip code 12345");
    field->setClearButtonMode(TextField::ClearButtonMode::Always);
    ASSERT_TRUE(field->becomeFirstResponder());
    QCoreApplication::processEvents();
    const QImage concealed = window.grab().toImage();
    EXPECT_EQ(concealedColourCount(concealed), 1);
    EXPECT_FALSE(field->isClearButtonVisible());
    // A click where it lies reaches the window beneath it.
    EXPECT_EQ(window.childAt(field->geometry().center()), nullptr);
    field->setConcealed(false);
    QCoreApplication::processEvents();
    EXPECT_GT(concealedColourCount(window.grab().toImage()), 2);
    EXPECT_TRUE(field->isClearButtonVisible());
    EXPECT_EQ(window.childAt(field->geometry().center()), field);
}

TEST_F(ConcealedFieldTest, TheWheelOverAConcealedFieldLooksLikeTheWheelAlone)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    typeOnKeyboard("I");
    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    ASSERT_TRUE(saveScreenshot(image, "concealed-field-under-wheel"));
    // Below the wheel, where the field lies, nothing but the white background.
    EXPECT_EQ(concealedColourCount(image.copy(QRect(0, 220, 320, 80))), 1);
}
