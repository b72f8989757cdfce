// Rows that host a whole widget across a grouped table: the terms text with its links and the
// big button under it, as a sign-up screen shows them.
#include "GroupedScreenSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

QLabel *termsLabel()
{
    auto *label = new QLabel(
        "By tapping AGREE AND CONTINUE you accept the <a href=\"tt://terms\">Terms of Use</a> "
        "and the <a href=\"tt://privacy\">Privacy Policy</a> of the service. Messages you send "
        "are delivered through the service; standard rates may apply.");
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    QFont font = label->font();
    font.setPixelSize(16);
    label->setFont(font);
    label->setStyleSheet("color:black;background:white;");
    return label;
}

QPushButton *agreeButton()
{
    auto *button = new QPushButton("AGREE AND CONTINUE");
    button->setFixedHeight(45);
    button->setStyleSheet(
        "QPushButton{color:white;font-weight:bold;font-size:18px;border-radius:8px;"
        "border:1px solid #2f7d1f;background:qlineargradient(x1:0,y1:0,x2:0,y2:1,"
        "stop:0 #7fd25f,stop:1 #3c9a26);}"
        "QPushButton:pressed{background:#3c9a26;}");
    return button;
}

bool sameColor(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 &&
           qAbs(a.blue() - b.blue()) <= 2;
}

} // namespace

class TableWidgetRowTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        shownWindow();
        terms = TableWidgetItem::itemWithWidget(termsLabel());
        agree = TableWidgetItem::itemWithWidget(agreeButton(), false);
        agree->setMargins(QMargins(10, 4, 10, 4));
        auto t = terms;
        auto a = agree;
        screen = openGroupedScreen(
            this, "SignUpLikeScreen", "tt://signuplike", [t, a]() -> GroupedTestScreen::Sections {
                QList<TableItemPtr> profile;
                for (const char *name :
                     {"Name", "Email Address", "Date of Birth", "Gender", "Location"})
                    profile.append(TableLinkItem::itemWithText(name, "tt://nowhere"));
                return {{profile, {t, a}}, {"", " "}};
            });
        ASSERT_NE(screen, nullptr);
        table = screen->tableView();
    }

    std::shared_ptr<TableWidgetItem> terms;
    std::shared_ptr<TableWidgetItem> agree;
    GroupedTestScreen *screen = nullptr;
    TableView *table = nullptr;
};

TEST_F(TableWidgetRowTest, TheWidgetSpansTheRowAndTheRowFitsTheWidget)
{
    table->scrollToRowAtIndexPath({1, 1}, TableView::ScrollPosition::Bottom, false);
    auto *termsCell = static_cast<TableWidgetCell *>(table->cellForRowAtIndexPath({1, 0}));
    auto *agreeCell = static_cast<TableWidgetCell *>(table->cellForRowAtIndexPath({1, 1}));
    ASSERT_NE(termsCell, nullptr);
    ASSERT_NE(agreeCell, nullptr);
    EXPECT_EQ(termsCell->hostedWidget(), terms->widget());
    EXPECT_EQ(terms->widget()->parentWidget(), termsCell);

    // Inside the row's box, 10 points in on every side, and as tall as its wrapped text.
    const QRect label = terms->widget()->geometry();
    const int boxWidth = table->width() - 2 * TableViewCell::groupedMargin;
    EXPECT_EQ(label.left(), TableViewCell::groupedMargin + 10);
    EXPECT_EQ(label.width(), boxWidth - 20);
    EXPECT_EQ(label.top(), 10);
    EXPECT_GE(label.height(), terms->widget()->heightForWidth(label.width()));
    EXPECT_GT(label.height(), 3 * QFontMetrics(terms->widget()->font()).height());
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), label.height() + 20);

    // Without a background the button spans the table's width less its margins.
    const QRect button = agree->widget()->geometry();
    EXPECT_EQ(button.left(), 10);
    EXPECT_EQ(button.width(), table->width() - 20);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 1}).height(), 45 + 8);
}

TEST_F(TableWidgetRowTest, TheHostedButtonTakesItsClickAndTheRowStaysUnselected)
{
    table->scrollToRowAtIndexPath({1, 1}, TableView::ScrollPosition::Bottom, false);
    auto *button = qobject_cast<QPushButton *>(agree->widget());
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_TRUE(screen->selected.isEmpty());
    EXPECT_FALSE(table->indexPathForSelectedRow().isValid());

    // A tap on the margin beside the button is a tap on the row.
    const QRect row = table->rectForRowAtIndexPath({1, 1}).translated(-table->contentOffset());
    touch::tap(table, QPoint(row.left() + 4, row.center().y()));
    ASSERT_EQ(screen->selected.size(), 1);
    EXPECT_EQ(screen->selected.first(), agree);
}

TEST_F(TableWidgetRowTest, AWidgetScrolledAwayComesBackFromItsItem)
{
    QWidget *label = terms->widget();
    table->setContentOffset(QPoint(0, 0));
    table->resize(table->width(), 120);
    ASSERT_EQ(table->cellForRowAtIndexPath({1, 0}), nullptr);
    // The cell that showed it went back to the pool: the label is the item's still.
    ASSERT_NE(terms->widget(), nullptr);
    table->scrollToRowAtIndexPath({1, 0}, TableView::ScrollPosition::Top, false);
    auto *cell = static_cast<TableWidgetCell *>(table->cellForRowAtIndexPath({1, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->hostedWidget(), label);
    EXPECT_TRUE(label->isVisible());
}

TEST_F(TableWidgetRowTest, TheTermsAndTheButtonLookLikeASignUpScreen)
{
    table->scrollToRowAtIndexPath({1, 1}, TableView::ScrollPosition::Bottom, false);
    const QImage image = windowImage();
    ASSERT_TRUE(saveScreenshot(image, "TableFullWidthRows"));
    const QRect termsRow = rectInWindow(table->cellForRowAtIndexPath({1, 0}));
    const QRect buttonRect = rectInWindow(agree->widget());
    const QColor background = table->backgroundColor();
    // The terms sit in a white box; beside the box is the grouped background.
    EXPECT_TRUE(sameColor(image.pixelColor(termsRow.left() + 14, termsRow.top() + 4), Qt::white));
    EXPECT_TRUE(
        sameColor(image.pixelColor(termsRow.left() + 3, termsRow.center().y()), background));
    // The terms' box is closed at its bottom: rounded corners show the background there.
    EXPECT_TRUE(sameColor(
        image.pixelColor(termsRow.left() + TableViewCell::groupedMargin + 1, termsRow.bottom() - 1),
        background));
    EXPECT_EQ(static_cast<TableWidgetCell *>(table->cellForRowAtIndexPath({1, 0}))->groupPosition(),
              TableViewCell::GroupPosition::Single);
    // The button's row has no box: the background shows right above and beside the button.
    EXPECT_TRUE(
        sameColor(image.pixelColor(buttonRect.center().x(), buttonRect.top() - 2), background));
    EXPECT_TRUE(
        sameColor(image.pixelColor(buttonRect.left() - 4, buttonRect.center().y()), background));
    // And the button is green.
    const QColor middle = image.pixelColor(buttonRect.left() + 8, buttonRect.center().y());
    EXPECT_GT(middle.green(), middle.red() + 40);
}
