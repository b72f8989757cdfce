// Table cells take their fonts and colours from the installed style sheet: with the plain sheet
// they look as they always have, and a sheet that a theme overrides reaches every label and the
// cell's own painting.
#include "TableTestSupport.h"

#include "platform/ui/styles/StyleSheet.h"

#include <QLabel>

#include <functional>

// Readable colours in failure messages.
static void PrintTo(const QColor &color, std::ostream *os)
{
    *os << color.name(QColor::HexArgb).toStdString();
}

namespace {

// A themed application sheet: other colours and sizes for a few table names.
class ThemedSheet : public StyleSheet
{
public:
    // Starts from the application's font and changes only the pixel size. The weight is not chosen
    // here, which is why the themed checks below compare size and colour but not bold.
    static QFont sized(int pixelSize)
    {
        QFont font = QApplication::font();
        font.setPixelSize(pixelSize);
        return font;
    }

    // The sizes all differ from one another, and so do the colours, so a label that reads the
    // wrong entry of the sheet fails its check. The activity row, for example, is expected at 16,
    // which only tableTitleFont() gives.
    QFont tableFont() const override { return sized(21); }
    QFont tableTitleFont() const override { return sized(16); }
    QFont tableSubtextFont() const override { return sized(11); }
    QFont tableSubtitleTextFont() const override { return sized(19); }
    QFont tableTimestampFont() const override { return sized(10); }
    QFont tableCaptionFont() const override { return sized(12); }
    QColor tableTextColor() const override { return QColor(10, 20, 30); }
    QColor tableSubtextColor() const override { return QColor(40, 50, 60); }
    QColor tableTimestampColor() const override { return QColor(70, 80, 90); }
    QColor tableCaptionColor() const override { return QColor(100, 0, 100); }
    QColor tableActivityTextColor() const override { return QColor(0, 100, 100); }
    QColor tableCellBackgroundColor() const override { return QColor(1, 150, 2); }
    QColor tableSeparatorColor() const override { return QColor(3, 4, 150); }
};

// Builds a cell much as a table would, but without one: the data source picks the cell class from
// the item, and that class creates the cell and gives its row height for a width of 320. The
// caller owns the cell, which outlives the data source used to choose it.
std::unique_ptr<TableViewCell> cellFor(const TableItemPtr &item)
{
    ListDataSource source;
    const TableCellClass cellClass = source.cellClassForObject(nullptr, item);
    std::unique_ptr<TableViewCell> cell(cellClass.create());
    cell->setObject(item);
    cell->resize(320, cellClass.rowHeight(item, 320));
    return cell;
}

// QLabel draws plain text in the palette's WindowText colour, so this reads the colour in use
// without rendering the label.
QColor textColorOf(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class CellStyleTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The installed sheet is shared by the whole process. It is reset before each test so that
        // the plain checks start from the plain sheet, and again afterwards so that no theme
        // reaches other tests.
        StyleSheet::resetForTesting();
    }
    void TearDown() override
    {
        StyleSheet::resetForTesting();
        UiFixture::TearDown();
    }
};

TEST_F(CellStyleTest, LabelsTakeTheInstalledSheetsFontsAndColours)
{
    using Label = std::function<QLabel *(TableViewCell *)>;
    const Label text = [](TableViewCell *cell) {
        return cell->textLabel();
    };
    const Label detail = [](TableViewCell *cell) {
        return cell->detailTextLabel();
    };
    // Turns a label getter of TableMessageItemCell into a Label function. The cast is unchecked,
    // so use it only in rows whose item is a TableMessageItem.
    const auto message = [](QLabel *(TableMessageItemCell::*label)()) {
        return [label](TableViewCell *cell) {
            return (static_cast<TableMessageItemCell *>(cell)->*label)();
        };
    };
    // A pointer to a const member function is a different type from one to a non-const member, so
    // timestampLabel() needs this second form.
    const auto messageConst = [](QLabel *(TableMessageItemCell::*label)() const) {
        return [label](TableViewCell *cell) {
            return (static_cast<TableMessageItemCell *>(cell)->*label)();
        };
    };
    const QDateTime stamp = QDateTime(QDate(2011, 3, 4), QTime(9, 30), Qt::UTC);
    const struct
    {
        const char *what;
        // A function instead of a ready item, so that the plain and the themed cell each get an
        // item of their own.
        std::function<TableItemPtr()> item;
        Label label;
        QColor plainColor;
        int plainSize;
        bool plainBold;
        QColor themedColor;
        int themedSize;
    } cases[] = {
        {"text row", [] { return TableTextItem::itemWithText("Ann"); }, text, Qt::black, 17, true,
         QColor(10, 20, 30), 21},
        {"subtitle row text", [] { return TableSubtitleItem::itemWithText("Ann", "+1 555"); }, text,
         Qt::black, 17, true, QColor(10, 20, 30), 19},
        {"subtitle row subtitle", [] { return TableSubtitleItem::itemWithText("Ann", "+1 555"); },
         detail, QColor(128, 128, 128), 13, false, QColor(40, 50, 60), 11},
        {"message title",
         [&] { return TableMessageItem::itemWithTitle("Bob", "Re: lunch", "At noon", stamp); },
         message(&TableMessageItemCell::titleLabel), Qt::black, 15, true, QColor(10, 20, 30), 16},
        {"message text",
         [&] { return TableMessageItem::itemWithTitle("Bob", "Re: lunch", "At noon", stamp); },
         message(&TableMessageItemCell::messageLabel), QColor(128, 128, 128), 13, false,
         QColor(40, 50, 60), 11},
        {"message time",
         [&] { return TableMessageItem::itemWithTitle("Bob", "Re: lunch", "At noon", stamp); },
         messageConst(&TableMessageItemCell::timestampLabel), QColor(36, 112, 216), 13, false,
         QColor(70, 80, 90), 10},
        {"caption row caption", [] { return TableCaptionItem::itemWithText("+1 555", "Mobile"); },
         detail, QColor(56, 84, 135), 13, true, QColor(100, 0, 100), 12},
        {"activity row", [] { return TableActivityItem::itemWithText("Loading..."); }, text,
         QColor(99, 109, 125), 15, true, QColor(0, 100, 100), 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left the themed sheet installed; without this reset the plain checks
        // would fail from the second case on.
        StyleSheet::resetForTesting();
        auto plain = cellFor(c.item());
        // This points into the plain cell and is read again after the theme is installed, so that
        // cell has to live until the end of the loop body.
        QLabel *plainLabel = c.label(plain.get());
        EXPECT_EQ(textColorOf(plainLabel), c.plainColor);
        EXPECT_EQ(plainLabel->font().pixelSize(), c.plainSize);
        EXPECT_EQ(plainLabel->font().bold(), c.plainBold);

        StyleSheet::setGlobalStyleSheet(std::make_shared<ThemedSheet>());
        auto themed = cellFor(c.item());
        QLabel *themedLabel = c.label(themed.get());
        EXPECT_EQ(textColorOf(themedLabel), c.themedColor);
        EXPECT_EQ(themedLabel->font().pixelSize(), c.themedSize);

        // A cell made before the theme took over restyles when it is given its item again.
        plain->setObject(plain->object());
        // The cell was given the very item it already held, so setObject() must restyle even when
        // the item is unchanged, and must keep the same label.
        EXPECT_EQ(textColorOf(plainLabel), c.themedColor);
        EXPECT_EQ(plainLabel->font().pixelSize(), c.themedSize);
    }
}

TEST_F(CellStyleTest, CellsPaintWithTheInstalledSheetsColours)
{
    const struct
    {
        bool themed;
        QColor background;
        QColor separator;
    } cases[] = {
        {false, Qt::white, QColor(224, 224, 224)},
        {true, QColor(1, 150, 2), QColor(3, 4, 150)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.themed ? "themed" : "plain");
        // A null sheet brings back the plain one, so the first case does not depend on what was
        // installed before.
        StyleSheet::setGlobalStyleSheet(c.themed ? std::make_shared<ThemedSheet>() : nullptr);
        auto cell = cellFor(TableSubtitleItem::itemWithText("Ann", "+1 555"));
        const QImage image = cell->grab().toImage();
        // The point (2, 2) lies in the corner, clear of the text, and shows the background. The
        // separator is looked for in the bottom row of pixels, at height - 1.
        EXPECT_EQ(image.pixelColor(2, 2), c.background);
        EXPECT_EQ(image.pixelColor(2, image.height() - 1), c.separator);
    }
}
