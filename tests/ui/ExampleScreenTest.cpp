// The intended way to write a screen: build the view in loadView/viewDidLoad, put items in the
// navigation item, open other screens through the navigator, keep transient state in
// persistView/restoreView, and ask questions with a non-blocking alert.
#include "UiFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Q_OBJECT on a class declared in a .cpp file is why the last line includes ExampleScreenTest.moc:
// without it the class's meta-object code would not be linked in. The screen is also its own alert
// delegate, so the answer to askToClear comes back to this same object.
class ExampleScreen : public ViewController, public AlertViewDelegate
{
    Q_OBJECT

public:
    explicit ExampleScreen(const QString &name)
    {
        setTitle(name.isEmpty() ? QStringLiteral("Example") : name);
        setAutoresizesForKeyboard(true);
        auto *compose = BarButtonItem::systemItem(BarButtonItem::SystemItem::Compose, this);
        // The lambda captures nothing and names the next screen by URL alone. That URL matches the
        // pattern SetUp registers, so it makes another ExampleScreen, titled "Second".
        QObject::connect(compose, &BarButtonItem::triggered, this, [] {
            Navigator::sharedInstance().openURL(QStringLiteral("tt://example/Second"));
        });
        navigationItem()->setRightBarButtonItem(compose);
        auto *edit =
            new BarButtonItem(QStringLiteral("Edit"), BarButtonItem::Style::Bordered, this);
        QObject::connect(edit, &BarButtonItem::triggered, this, &ExampleScreen::askToClear);
        navigationItem()->setLeftBarButtonItem(edit);
    }

    // Null until viewDidLoad has run, so code that may run earlier must test it or load the view
    // first.
    QLineEdit *field = nullptr;
    // Height from the latest keyboard appearance, 0 once the keyboard has gone; the test polls it.
    int keyboardHeight = 0;

    bool persistView(QVariantMap &state) override
    {
        // A screen whose view was never loaded has no field and stores an empty text. The key must
        // match the one restoreView reads.
        state.insert(QStringLiteral("text"), field ? field->text() : QString());
        return true;
    }
    void restoreView(const QVariantMap &state) override
    {
        // Called for its effect: loading the view runs viewDidLoad, which creates the field.
        // Without it the next line would go through a null pointer on a freshly made screen.
        view();
        field->setText(state.value(QStringLiteral("text")).toString());
    }
    void keyboardDidAppear(bool, const QRect &bounds) override { keyboardHeight = bounds.height(); }
    void keyboardDidDisappear(bool, const QRect &) override { keyboardHeight = 0; }

    void alertViewClickedButtonAtIndex(AlertView *alert, int index) override
    {
        // Each index but the cancel button's counts as consent. That holds while Clear is the
        // single other button; a third button would clear the text too.
        if (index != alert->cancelButtonIndex())
            field->clear();
    }

protected:
    void viewDidLoad() override
    {
        // A layout constructed with a widget installs itself on it, and the label and field are
        // children of the view, so the view deletes all three. The closing stretch takes the spare
        // height and keeps them at the top.
        auto *layout = new QVBoxLayout(view());
        auto *label = new QLabel(QStringLiteral("Write something nice:"), view());
        label->setStyleSheet(QStringLiteral("font-size:16px;color:#333;"));
        field = new QLineEdit(view());
        field->setPlaceholderText(QStringLiteral("Message"));
        layout->addWidget(label);
        layout->addWidget(field);
        layout->addStretch();
    }

private:
    void askToClear()
    {
        // show() does not wait for an answer, so nothing may be done here that depends on it; the
        // clearing is left to alertViewClickedButtonAtIndex.
        auto *alert = new AlertView(QStringLiteral("Clear"), QStringLiteral("Clear the text?"),
                                    this, QStringLiteral("Cancel"), {QStringLiteral("Clear")});
        alert->show();
    }
};

} // namespace

class ExampleScreenTest : public UiFixture
{
protected:
    // Also called by hand in the middle of the test, after resetScreens, so whatever is added here
    // must bear running twice.
    void SetUp() override
    {
        UiFixture::SetUp();
        // One typed call maps the pattern and makes the screen from its argument.
        registerScreen<ExampleScreen>(
            this, "tt://example/(initWithName:)",
            [](const QString &name, const QVariantMap &) { return new ExampleScreen(name); });
        shownWindow();
    }
};

TEST_F(ExampleScreenTest, ScreenWorksThroughTheLayerAndLooksLikeAPhone)
{
    // A keyboard on the screen, as a touch device has.
    Keyboard::sharedInstance().setSizes(QSize(320, 216), QSize(480, 162));
    Navigator &navigator = Navigator::sharedInstance();
    // The cast is unchecked and relies on the pattern being registered for ExampleScreen.
    auto *screen = static_cast<ExampleScreen *>(navigator.openURL("tt://example/Example"));
    ASSERT_NE(screen, nullptr);
    screen->field->setText("Hello");
    screen->field->setFocus();
    // The keyboard may be reported after setFocus returns, hence the wait; 216 is the height of
    // the first size given to setSizes, the one for the 320-wide window.
    ASSERT_TRUE(waitUntil([&] { return screen->keyboardHeight == 216; }));

    // The Edit item asks; the alert's Clear button clears.
    screen->navigationItem()->leftBarButtonItem()->trigger();
    // The alert is still up when trigger() returns, which shows that asking does not block. The
    // assertion also guards the pointer used below.
    ASSERT_NE(AlertView::visibleAlert(), nullptr);
    saveScreenshot(Application::sharedInstance().window().grab().toImage(), "ExampleScreenAlert");
    AlertView::visibleAlert()->pressButtonWithTitle("Clear");
    EXPECT_TRUE(screen->field->text().isEmpty());

    screen->field->setText("Draft");
    // Without focus the line edit draws no blinking cursor, so the picture does not vary with the
    // moment it is taken.
    screen->field->clearFocus();
    const QImage image = Application::sharedInstance().window().grab().toImage();
    EXPECT_EQ(image.size(), QSize(320, 480));
    ASSERT_TRUE(saveScreenshot(image, "ExampleScreen"));
    // Status bar dark, navigation bar tinted, content white.
    EXPECT_LT(QColor(image.pixel(160, 2)).lightness(), 40);
    EXPECT_EQ(QColor(image.pixel(160, 470)), QColor(Qt::white));
    // Comparing blue with red, instead of naming an exact colour, lets the bar's shade change as
    // long as it stays bluish.
    const QColor bar(image.pixel(160, 20 + 22));
    EXPECT_GT(bar.blue(), bar.red());

    // The Compose item opens the next screen with its own title and a back button.
    screen->navigationItem()->rightBarButtonItem()->trigger();
    auto *navigation = qobject_cast<NavigationController *>(navigator.rootViewController());
    EXPECT_EQ(navigation->navigationBar()->titleText(), "Second");

    // The state is written while two screens are open, Example with "Draft" and Second above it.
    // Mode and path are set before persisting so that the file lands in the test's temporary
    // folder.
    navigator.setPersistenceMode(Navigator::PersistenceMode::All);
    navigator.setPersistencePath(tempPath("state.dat"));
    navigator.persistViewControllers();
    // Starts over as a new run would: SetUp registers the pattern again, so the saved URLs can be
    // turned into screens, and the path is given again before restoring. The old `screen` pointer
    // is not used from here on.
    resetScreens();
    SetUp();
    navigator.setPersistencePath(tempPath("state.dat"));
    ASSERT_TRUE(navigator.restoreViewControllers());
    auto *restored = qobject_cast<NavigationController *>(navigator.rootViewController());
    ASSERT_EQ(restored->viewControllers().size(), 2);
    // The first controller is the Example screen, below Second. Its text has gone through
    // persistView, the file and restoreView.
    EXPECT_EQ(static_cast<ExampleScreen *>(restored->viewControllers().first())->field->text(),
              "Draft");
}

#include "ExampleScreenTest.moc"
