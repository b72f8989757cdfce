/*
 * Tests the dialing code list at two levels: a bare DialingCodeHelperDataSource, read directly,
 * and a DialingCodeForCountryPicker that is shown in a window and used by touch. sectionTexts
 * flattens a data source into strings, so a whole list is compared in one step. The on-screen
 * tests get their picker from openPicker, which makes the fixture's RecordingDialingOwner the
 * delegate; the taps then leave their trace in its calls and picked. The search test also shares a
 * ManualScheduler before it opens the picker, and typeSearch moves that clock past the search
 * delay.
 */
#include "Classes/compose/RecipientItem.h"
#include "Classes/compose/dialing/CountryCell.h"
#include "Classes/compose/dialing/DialingCodeForCountryPicker.h"
#include "Classes/compose/dialing/DialingCodeHelperDataSource.h"
#include "Classes/compose/dialing/DialingCodePickerSearchController.h"
#include "Classes/engine/Recipient.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableSectionIndexView.h"
#include "platform/ui/tables/TableTextItem.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/BarButtonPress.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/TableTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The codes as the settings keep them: ISO code -> dialing code, plus a code nobody can name.
const QVariantMap kCodes{{u"US"_s, u"1"_s},  {u"CA"_s, u"1"_s},  {u"GB"_s, u"44"_s},
                         {u"DE"_s, u"49"_s}, {u"FR"_s, u"33"_s}, {u"RO"_s, u"40"_s},
                         {u"ZZ"_s, u"999"_s}};

// What the compose screen would be: every call as a short text.
class RecordingDialingOwner : public DialingCodeForCountryPickerDelegate
{
public:
    void dialingCodeForCountryPickerDidSelectObject(ViewController *picker,
                                                    const TableItemPtr &object) override
    {
        // An item that is not a TableTextItem casts to null and is logged with an empty text.
        const auto *text = dynamic_cast<const TableTextItem *>(object.get());
        // metaObject() gives the run-time class, so the text shows whether the picker itself or
        // its search results controller was handed to the owner.
        calls << u"pick %1 from %2"_s.arg(text ? text->text() : QString(),
                                          QString::fromLatin1(picker->metaObject()->className()));
        // The item is kept beside its text because the tests build the recipient from it after the
        // tap.
        picked << object;
    }
    void dialingCodeForCountryPickerDidCancel(ViewController *picker) override
    {
        calls << u"cancel from %1"_s.arg(QString::fromLatin1(picker->metaObject()->className()));
    }

    QStringList calls;
    QList<TableItemPtr> picked;
};

// Section titles and rows as "Title: row, row".
QStringList sectionTexts(TableDataSource &source)
{
    QStringList texts;
    // Null for a source without titled sections; its lines then start with an empty title.
    auto *sectioned = dynamic_cast<SectionedDataSource *>(&source);
    // A source with no sections gives an empty list, while a section without rows would still give
    // "Title: ". An empty result therefore means that there is no section at all.
    for (int s = 0; s < source.numberOfSectionsInTableView(nullptr); ++s) {
        QStringList rows;
        for (int r = 0; r < source.numberOfRowsInSection(nullptr, s); ++r) {
            const auto *item = dynamic_cast<const TableTextItem *>(
                source.objectForRowAtIndexPath(nullptr, {s, r}).get());
            rows << (item ? item->text() : QString());
        }
        texts << (sectioned ? sectioned->sections().value(s) : QString()) + u": "_s +
                     rows.join(u", "_s);
    }
    return texts;
}

} // namespace

class DialingCodePickerTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Animation::setDurationsDisabled(true);
        resetScreens();
        GlobalStyleSheet::install();
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the screens go first, while the engine they were
        // opened on still stands.
        resetScreens();
        EngineFixture::TearDown();
    }

    // Presented modally in its own navigation, as the compose screen would show it.
    DialingCodeForCountryPicker *openPicker(const QVariantMap &codes)
    {
        ApplicationWindow &window = Application::sharedInstance().window();
        window.makeKeyAndVisible();
        auto *root = new ViewController;
        window.setRootViewController(new NavigationController(root));
        auto *picker =
            DialingCodeForCountryPicker::dialingCodeForCountryPickerWithDictionary(codes);
        // Set before the picker is presented, so the owner is in place for its first call.
        picker->setDelegate(&owner);
        root->presentModalViewController(new NavigationController(picker), false);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. After a timeout the failure is recorded and the caller still gets the picker.
        EXPECT_TRUE(waitUntil([&] { return picker->isViewVisible(); }));
        return picker;
    }

    static void typeSearch(DialingCodeForCountryPicker *picker, const QString &text,
                           ManualScheduler &scheduler)
    {
        // The scheduler passed in has to be the one shared through Scheduler::setShared before the
        // picker was opened, or advancing it would not release this picker's search.
        QLineEdit *field = picker->searchDisplayController()->searchBar()->textField();
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        for (const QChar c : text) {
            // Each character is sent as a key press with no key code, just its text. The line edit
            // inserts it as typed input, so the search sees one change per character, as it would
            // with a person typing.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
        // Typing alone shows no results: the search waits for this delay, and the manual clock
        // moves only when it is told to.
        scheduler.advance(SearchDisplayController::defaultSearchResultsDelay);
    }

    static void shoot(const QString &name)
    {
        saveScreenshot(Application::sharedInstance().window().grab().toImage(), name);
    }

    // As a member of the fixture it starts empty for each test and outlives TearDown, where the
    // screens that point to it are reset.
    RecordingDialingOwner owner;
};

TEST_F(DialingCodePickerTest, ListsNamedCountriesInLetterSectionsInTheCodesOrder)
{
    auto source = DialingCodeHelperDataSource::dialingCodeHelperDataSourceWithDictionary(kCodes);
    // "ZZ" has no name and is left out; GB comes before US in the "U" section.
    EXPECT_EQ(sectionTexts(*source),
              (QStringList{u"C: Canada - 1"_s, u"F: France - 33"_s, u"G: Germany - 49"_s,
                           u"R: Romania - 40"_s, u"U: United Kingdom - 44, United States - 1"_s}));
    // The search entry comes first and has no section of its own, so six index titles stand for
    // five sections, and index entry 1 ("C") belongs to section 0.
    EXPECT_EQ(source->sectionIndexTitlesForTableView(nullptr),
              (QStringList{TableView::indexSearch(), u"C"_s, u"F"_s, u"G"_s, u"R"_s, u"U"_s}));
}

TEST_F(DialingCodePickerTest, SearchKeepsNamesThatContainTheTextIgnoringCase)
{
    struct Case
    {
        QString text;
        QStringList sections;
    };
    // "ania" and "KING" sit inside or at the end of a name, so a prefix match would not find them.
    // Blank text counts as no filter and gives the full list; markup characters are plain text
    // that no name contains.
    const QList<Case> cases = {
        {u"ania"_s, {u"R: Romania - 40"_s}},
        {u"KING"_s, {u"U: United Kingdom - 44"_s}},
        {u"united"_s, {u"U: United Kingdom - 44, United States - 1"_s}},
        {u"   "_s,
         {u"C: Canada - 1"_s, u"F: France - 33"_s, u"G: Germany - 49"_s, u"R: Romania - 40"_s,
          u"U: United Kingdom - 44, United States - 1"_s}},
        {u"<b>"_s, {}},
    };
    auto source = DialingCodeHelperDataSource::dialingCodeHelperDataSourceWithDictionary(kCodes);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The same source serves every case, so each search has to start from the full list and
        // not from the rows the last one left. After "ania" has kept Romania alone, "KING" still
        // has to find United Kingdom.
        source->search(c.text);
        EXPECT_EQ(sectionTexts(*source), c.sections);
    }
}

TEST_F(DialingCodePickerTest, EmptyTextsOnlyWithoutASearch)
{
    // Without codes and without a search the source explains itself with a title, a subtitle and
    // an image.
    auto empty = DialingCodeHelperDataSource::dialingCodeHelperDataSourceWithDictionary({});
    EXPECT_EQ(empty->titleForEmpty(), u"No Dialing Codes"_s);
    EXPECT_FALSE(empty->subtitleForEmpty().isEmpty());
    EXPECT_FALSE(empty->imageForEmpty().isNull());
    auto source = DialingCodeHelperDataSource::dialingCodeHelperDataSourceWithDictionary(kCodes);
    // Here there are codes but the search matches none of them. The explanation for an empty list
    // would be untrue, so its three parts are empty and the no-data title speaks instead.
    source->search(u"Atlantis"_s);
    EXPECT_TRUE(sectionTexts(*source).isEmpty());
    EXPECT_TRUE(source->titleForEmpty().isEmpty());
    EXPECT_TRUE(source->subtitleForEmpty().isEmpty());
    EXPECT_TRUE(source->imageForEmpty().isNull());
    EXPECT_EQ(source->titleForNoData(), u"No names found"_s);
    EXPECT_EQ(source->titleForLoading(false), u"Searching..."_s);
}

TEST_F(DialingCodePickerTest, AnEmptyListShowsItsExplanation)
{
    DialingCodeForCountryPicker *picker = openPicker({});
    ASSERT_NE(picker, nullptr);
    shoot(u"DialingCodePicker-empty"_s);
    // No codes means no sections, not one section without rows.
    EXPECT_EQ(picker->tableView()->numberOfSections(), 0);
}

TEST_F(DialingCodePickerTest, ATappedCountryReportsAManualEntryOfItsCode)
{
    DialingCodeForCountryPicker *picker = openPicker(kCodes);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->title(), u"Dialing Codes"_s);
    EXPECT_EQ(picker->navigationItem()->title(), u"Country Codes"_s);
    // The index has to be showing before the screenshot is taken.
    ASSERT_TRUE(picker->tableView()->sectionIndexView()->isVisible());
    shoot(u"DialingCodePicker-list"_s);
    TableView *table = picker->tableView();
    // "U", second row: United States.
    touch::tapRow(table, {4, 1});
    ASSERT_EQ(owner.calls,
              QStringList{u"pick United States - 1 from DialingCodeForCountryPicker"_s});
    const auto recipient = RecipientItem::recipientOfObject(owner.picked.first());
    ASSERT_TRUE(recipient);
    // The code is stored as a bare "1"; the recipient's number carries the plus sign in front of
    // it.
    EXPECT_EQ(recipient->phoneNumber(), u"+1"_s);
    EXPECT_TRUE(recipient->manualEntry());
    ASSERT_TRUE(recipient->getChatService());
    EXPECT_EQ(recipient->getChatService()->serviceId(), 0);
    EXPECT_TRUE(qobject_cast<CountryCell *>(table->cellForRowAtIndexPath({4, 1})));
    // A tap shows no check mark and the picker stays: its owner closes it.
    EXPECT_NE(table->cellForRowAtIndexPath({4, 1})->accessoryType(),
              TableViewCell::AccessoryType::Checkmark);
    EXPECT_TRUE(picker->isViewVisible());

    // The pick is already in calls, so the cancel is looked for at the end of the list.
    ASSERT_TRUE(pressBarButton(*picker->navigationController()->navigationBar(), u"Cancel"_s));
    EXPECT_EQ(owner.calls.constLast(), u"cancel from DialingCodeForCountryPicker"_s);
}

TEST_F(DialingCodePickerTest, SearchResultsArePickedAsThePickersOwnAndCancelStaysClearOfTheIndex)
{
    auto scheduler = std::make_shared<ManualScheduler>();
    // Has to come before openPicker, so that the search delay is counted on this clock and not on
    // real time.
    Scheduler::setShared(scheduler);
    DialingCodeForCountryPicker *picker = openPicker(kCodes);
    ASSERT_NE(picker, nullptr);
    SearchDisplayController *search = picker->searchDisplayController();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(picker->tableView()->tableHeaderView(), search->searchBar());
    typeSearch(picker, u"man"_s, *scheduler);
    ASSERT_TRUE(search->isShowingSearchResults());
    auto *results =
        qobject_cast<DialingCodePickerSearchController *>(picker->searchViewController());
    ASSERT_NE(results, nullptr);
    // The list and the results share one source.
    EXPECT_EQ(results->dataSource(), picker->dataSource());
    // "man" is found inside Ger-man-y and Ro-man-ia, which leaves two sections of one row each.
    EXPECT_EQ(sectionTexts(*results->dataSource()),
              (QStringList{u"G: Germany - 49"_s, u"R: Romania - 40"_s}));
    shoot(u"DialingCodePicker-search"_s);

    // The section index lies along the right edge: the bar's Cancel is beside it, not under it.
    SearchBar *bar = search->searchBar();
    TableView *table = picker->tableView();
    ASSERT_TRUE(bar->cancelButton()->isVisible());
    TableSectionIndexView *index = table->sectionIndexView();
    ASSERT_TRUE(index->isVisible());
    // The button's corner is mapped into the table, where the index has its geometry, so that the
    // two rectangles can be compared. mapTo needs the table to be an ancestor of the button, which
    // holds because the search bar is the table's header view.
    const QRect cancel(bar->cancelButton()->mapTo(table, QPoint(0, 0)),
                       bar->cancelButton()->size());
    EXPECT_FALSE(cancel.intersects(index->geometry()))
        << cancel.right() << " against the index at " << index->x();

    // Section 1 counts within the results, where it is "R". In the full list the same path would
    // be France, so the expected Romania also shows that the tap was resolved against the filtered
    // rows.
    touch::tapRow(search->searchResultsTableView(), {1, 0});
    ASSERT_EQ(owner.calls, QStringList{u"pick Romania - 40 from DialingCodeForCountryPicker"_s});
    EXPECT_EQ(RecipientItem::recipientOfObject(owner.picked.first())->phoneNumber(), u"+40"_s);

    // A tap on Cancel, where a person sees it, ends the search and the full list comes back.
    touch::tap(table, cancel.center());
    EXPECT_FALSE(search->isActive());
    // Back to C, F, G, R and U.
    EXPECT_EQ(sectionTexts(*picker->dataSource()).size(), 5);
    // The picker's own Cancel was not pressed by it.
    EXPECT_EQ(owner.calls.size(), 1);
}
