/*
 * Exercises a field that turns tapped search results and added items into labelled tokens while
 * still accepting typed text. Typing passes the text to the data source, whose matches fill a
 * results table; tapping a row adds a token and clears what was typed. While there are tokens,
 * text() starts with a marker that typedText() leaves out, and backspace works through that marker
 * to select and then remove a token. The delegate's log records additions, removals and row
 * changes in order.
 */
#include "InputTestSupport.h"
#include "TableTestSupport.h"

#include "platform/ui/text/TokenField.h"
#include "platform/ui/text/TokenFieldDelegate.h"
#include "platform/ui/text/TokenLabelSource.h"
#include "platform/ui/text/TokenView.h"

namespace {

// People found by a prefix of their name; labels come from the data source.
class PeopleSource : public ListDataSource, public TokenLabelSource
{
public:
    explicit PeopleSource(QStringList names) : m_names(std::move(names)) {}

    void search(const QString &text) override
    {
        searches.append(text);
        // Emptied before the check for empty text, so clearing the field also drops the results of
        // the previous search.
        setItems({});
        if (text.isEmpty())
            return;
        for (const QString &name : m_names) {
            if (name.startsWith(text, Qt::CaseInsensitive))
                appendItem(TableTextItem::itemWithText(name));
        }
    }
    QString labelForObject(TableView *, const TableItemPtr &object) override
    {
        // An object of another type gives a null pointer and so an empty label, which tells the
        // field to use the item's own text. Upper case lets tests tell a label from this source
        // from that fallback.
        auto *item = dynamic_cast<TableTextItem *>(object.get());
        return item && labelled ? item->text().toUpper() : QString();
    }

    QStringList searches;
    bool labelled = true;

private:
    QStringList m_names;
};

class RecordingTokenDelegate : public TokenFieldDelegate
{
public:
    void textFieldDidAddCellAtIndex(TokenField *, int index) override
    {
        log.append(QString("add %1").arg(index));
    }
    void textFieldDidRemoveCellAtIndex(TokenField *, int index) override
    {
        log.append(QString("remove %1").arg(index));
    }
    void textFieldDidResize(TokenField *field) override
    {
        // Reads the row count at the moment of the call, so the log shows each intermediate size
        // and not just the last one.
        log.append(QString("resize %1").arg(field->lineCount()));
    }
    QStringList log;
};

} // namespace

class TokenFieldTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(320, 400);
        field = new TokenField(host.get());
        // Only the width is imposed; the height stays what the field chose for itself, which the
        // growth test relies on.
        field->setGeometry(0, 0, 320, field->height());
        field->setDelegate(&delegate);
        source = std::make_shared<PeopleSource>(QStringList{"Anna", "Andrew", "Boris"});
        field->setDataSource(source);
        host->show();
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(field->becomeFirstResponder());
    }

    TableItemPtr item(const QString &text) { return TableTextItem::itemWithText(text); }

    std::unique_ptr<QWidget> host;
    TokenField *field = nullptr;
    // Kept here as well as handed to the field, so tests can read the recorded searches and switch
    // the labels off.
    std::shared_ptr<PeopleSource> source;
    RecordingTokenDelegate delegate;
};

TEST_F(TokenFieldTest, TypingSearchesAndATappedResultBecomesAToken)
{
    input::type(field, "an");
    EXPECT_EQ(source->searches.last(), "an");
    ASSERT_TRUE(field->isShowingSearchResults());
    TableView *results = field->tableView();
    // "an" matches Anna and Andrew regardless of case, but not Boris. They keep the order of the
    // name list, so row 1 is Andrew.
    EXPECT_EQ(results->numberOfRowsInSection(0), 2);
    EXPECT_GE(results->geometry().top(), field->geometry().bottom());
    touch::tapRow(results, IndexPath(0, 1));
    ASSERT_EQ(field->cellViews().size(), 1);
    EXPECT_EQ(field->cellViews().first()->label(), "ANDREW");
    // The typed "an" is gone from the field; only the marker that stands in front of typed text
    // remains.
    EXPECT_EQ(field->text(), TokenField::emptyMarker());
    EXPECT_EQ(field->typedText(), "");
    EXPECT_FALSE(field->isShowingSearchResults());
    EXPECT_EQ(delegate.log, QStringList({"add 0"}));
    // Nothing found: the table goes away again.
    input::type(field, "zz");
    EXPECT_EQ(source->searches.last(), "zz");
    EXPECT_FALSE(field->isShowingSearchResults());
    EXPECT_FALSE(field->hasSearchResults());
}

TEST_F(TokenFieldTest, LabelsFallBackToTheItemText)
{
    // Makes the source return an empty label, so "Plain" must come from the item and stays in
    // mixed case.
    source->labelled = false;
    field->addCellWithObject(item("Plain"));
    EXPECT_EQ(field->cellViews().first()->label(), "Plain");
}

TEST_F(TokenFieldTest, BackspaceSelectsTheLastTokenThenRemovesIt)
{
    field->addCellWithObject(item("one"));
    field->addCellWithObject(item("two"));
    delegate.log.clear();
    // The first press deletes nothing: it selects the last token and swaps the text for the
    // selection marker. The second press removes that token, which is why the log holds a single
    // "remove 1" afterwards.
    input::backspace(field);
    ASSERT_NE(field->selectedCell(), nullptr);
    EXPECT_EQ(field->selectedCell(), field->cellViews().last());
    EXPECT_TRUE(field->selectedCell()->isSelected());
    EXPECT_EQ(field->text(), TokenField::selectionMarker());
    input::backspace(field);
    EXPECT_EQ(field->cellViews().size(), 1);
    EXPECT_EQ(field->selectedCell(), nullptr);
    EXPECT_EQ(field->text(), TokenField::emptyMarker());
    EXPECT_EQ(delegate.log, QStringList({"remove 1"}));
    // Two more presses select and remove the remaining token. With no token left there is no
    // marker either, so the text is truly empty.
    input::backspace(field);
    input::backspace(field);
    EXPECT_TRUE(field->cellViews().isEmpty());
    EXPECT_EQ(field->text(), "");
}

TEST_F(TokenFieldTest, TappingATokenSelectsItAndTypingDeselects)
{
    field->addCellWithObject(item("one"));
    field->addCellWithObject(item("two"));
    TokenView *first = field->cellViews().first();
    touch::tapWidget(first);
    EXPECT_EQ(field->selectedCell(), first);
    touch::tapWidget(field->cellViews().last());
    // Only one token is selected at a time: tapping the second releases the first.
    EXPECT_FALSE(first->isSelected());
    // Typing over a selected token drops the selection but keeps the token. The blank in " x" is
    // the marker, which typedText() strips.
    input::type(field, "x");
    EXPECT_EQ(field->selectedCell(), nullptr);
    EXPECT_EQ(field->text(), " x");
    EXPECT_EQ(field->typedText(), "x");
    EXPECT_EQ(field->cellViews().size(), 2);
}

TEST_F(TokenFieldTest, RemovingByObjectUsesIdentityAndKeepsTypedText)
{
    // Two distinct objects with equal text. A comparison by text would remove index 0, whereas
    // comparing pointers removes b at index 1.
    const TableItemPtr a = item("same");
    const TableItemPtr b = item("same");
    field->addCellWithObject(a);
    field->addCellWithObject(b);
    input::type(field, "12");
    field->removeCellWithObject(b);
    ASSERT_EQ(field->cells(), QList<TableItemPtr>({a}));
    EXPECT_EQ(field->typedText(), "12");
    // An object the field doesn't hold is ignored: no token goes and no removal is logged.
    field->removeCellWithObject(item("absent"));
    EXPECT_EQ(field->cells().size(), 1);
    EXPECT_EQ(delegate.log.filter("remove"), QStringList({"remove 1"}));
}

TEST_F(TokenFieldTest, TokensFlowIntoRowsAndTheFieldGrows)
{
    // The height without tokens, to which the field must return once they are all removed.
    const int oneRow = field->height();
    for (int i = 0; i < 8; ++i)
        field->addCellWithObject(item(QString("Recipient %1").arg(i)));
    EXPECT_GT(field->lineCount(), 2);
    EXPECT_GT(field->height(), oneRow);
    // Shows that the delegate heard of the second row while tokens were being added, although the
    // final count is above two.
    EXPECT_TRUE(delegate.log.contains("resize 2"));
    // Every token lies inside the field, none overlapping the next.
    const QList<TokenView *> views = field->cellViews();
    for (int i = 0; i < views.size(); ++i) {
        EXPECT_TRUE(field->rect().contains(views[i]->geometry())) << i;
        if (i > 0) {
            EXPECT_FALSE(views[i]->geometry().intersects(views[i - 1]->geometry())) << i;
        }
    }
    // The typed text starts on the last row after the last token.
    EXPECT_GE(field->textMargins().top(), (field->lineCount() - 1) * field->rowHeight() - 1);
    field->removeAllCells();
    EXPECT_EQ(field->lineCount(), 1);
    EXPECT_EQ(field->height(), oneRow);
}

// A chip is as wide as its label: names of every length and font size show whole, and a chip
// squeezed by a narrow field elides its label to what fits.
TEST_F(TokenFieldTest, EveryLabelThatFitsShowsWholeAndOnlyASqueezedOneElides)
{
    // Mixes narrow and wide letters, digits, an accented letter and different lengths, since
    // rounding of text widths could cut off some labels and not others.
    const QStringList names = {
        "Anna Adams",      "Alice A.",      "Carl Dahl", "Ivy Lin",   "Zoë Quill",
        "William Wallace", "+442079460958", "Mmmm Wwww", "fiji tilt", "Christopher Columbus"};
    // Eight sizes, two weights and ten names make 160 chips to check.
    for (int pixels = 11; pixels <= 18; ++pixels) {
        for (const bool bold : {false, true}) {
            QFont font = field->font();
            font.setPixelSize(pixels);
            font.setBold(bold);
            // Set before the chips are added, so each new chip is measured with the font under
            // test.
            field->setFont(font);
            field->removeAllCells();
            for (const QString &name : names) {
                field->addCellWithObject(item(name));
                TokenView *chip = field->cellViews().last();
                EXPECT_EQ(chip->shownLabel(), chip->label())
                    << pixels << (bold ? " bold " : " ") << name.toStdString() << " in "
                    << chip->width();
            }
        }
    }
    // Taken before the tokens are cleared, so it shows the last pass: 18 pixels, bold.
    saveScreenshot(host->grab().toImage(), "token-field-labels");

    // In a field narrower than a label, the chip takes the field's width and elides.
    field->removeAllCells();
    field->setGeometry(0, 0, 90, field->height());
    field->addCellWithObject(item("Christopher Columbus"));
    TokenView *chip = field->cellViews().last();
    EXPECT_LE(chip->width(), 90);
    const QString shown = chip->shownLabel();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The shortened text must leave 16 pixels of the chip free: a chip 90 wide may show at most 74
    // pixels of text.
    EXPECT_LE(QFontMetricsF(chip->font()).horizontalAdvance(shown), chip->width() - 16);
}

TEST_F(TokenFieldTest, TheVetoStillAppliesToTypedText)
{
    struct Digits : RecordingTokenDelegate
    {
        bool textFieldShouldChangeCharactersInRange(TextField *, const TextRange &,
                                                    const QString &text) override
        {
            // Characters are judged one at a time, so only the "!" is dropped and "b" still
            // arrives. With no tokens there is no marker, and the text is exactly "ab".
            return !text.contains(QLatin1Char('!'));
        }
    } digits;
    field->setDelegate(&digits);
    input::type(field, "a!b");
    EXPECT_EQ(field->text(), "ab");
}
