// The two intended ways to write a table screen: a grouped settings menu built from the common
// items, and a plain message list whose model loads and deletes rows. Both are saved as
// screenshots under the build folder.
#include "TableTestSupport.h"

#include "platform/ui/controls/Switch.h"

#include <QPushButton>
#include <QToolButton>

namespace {

// A new QImage holds undefined pixels, so it is filled before painting. The circle is drawn 2
// pixels in from each edge, which leaves room for its smoothed rim.
QImage dot(const QColor &color)
{
    QImage image(34, 34, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(image.rect().adjusted(2, 2, -2, -2));
    return image;
}

// A settings menu in its smallest form: createModel supplies the sections, and didSelectObject
// records the text of each chosen row for the test to read.
class SettingsScreen : public TableViewController
{
public:
    SettingsScreen() : TableViewController(TableView::Style::Grouped)
    {
        setTitle("Settings");
        // The long text row depends on this, as it has to grow beyond the usual 44.
        setVariableHeightRows(true);
    }

    QStringList chosen;

    void didSelectObject(const TableItemPtr &object, const IndexPath &) override
    {
        // The cast also matches classes derived from TableTextItem, which is how the button row
        // gets recorded. Items that are not text items are passed over.
        if (const auto *text = dynamic_cast<const TableTextItem *>(object.get()))
            chosen.append(text->text());
    }

protected:
    void createModel() override
    {
        auto sounds = TableControlItem::itemWithCaptionAndSwitch("Sounds", true);
        auto away = TableControlItem::itemWithCaptionAndSwitch("Away mode", false);
        // Rows and titles are matched by position: three lists, three titles. The tests address
        // rows by these positions, so {2, 1} is "Tell a friend" and moving a row means changing
        // them.
        setDataSource(SectionedDataSource::dataSourceWithItems(
            {
                {TableCaptionItem::itemWithText("+1 555 0100", "Number"),
                 TableSubtitleItem::itemWithText("Ann Example", "Profile and picture", "",
                                                 "tt://settings/profile")},
                {sounds, away, TableLinkItem::itemWithText("Signature", "tt://settings/sig")},
                {TableLongTextItem::itemWithText(
                     "Messages you send are delivered through the service you chose for each "
                     "conversation."),
                 TableButtonItem::itemWithText("Tell a friend")},
            },
            {"Account", "Notifications", "About"}));
    }
};

// A list screen that keeps its data source as a member and fills it in createModel. The navigation
// item carries the edit button that starts deleting.
class MessagesScreen : public TableViewController
{
public:
    MessagesScreen() : TableViewController(TableView::Style::Plain)
    {
        setTitle("Messages");
        setVariableHeightRows(true);
        navigationItem()->setRightBarButtonItem(editButton());
    }

    // EditableList is declared further down. That works because a default member initializer is
    // compiled as if the class were already complete.
    std::shared_ptr<ListDataSource> list = std::make_shared<EditableList>();

protected:
    class EditableList : public ListDataSource
    {
    public:
        // Permits editing for every row. This class adds no code for removing one; that is left to
        // what it inherits and to the table.
        bool canEditRowAtIndexPath(TableView *, const IndexPath &) override { return true; }
    };

    void createModel() override
    {
        const QDateTime base(QDate(2011, 5, 2), QTime(14, 5), Qt::UTC);
        const struct
        {
            const char *name;
            const char *caption;
            const char *text;
            QColor color;
        } rows[] = {
            {"Ann Example", "Mobile", "Are we still on for lunch tomorrow? I found a new place.",
             QColor(90, 160, 230)},
            {"Bob Sample", "Vicina", "Sure, see you at noon.", QColor(230, 120, 90)},
            {"Carla Demo", "", "The photos from the trip are up, have a look when you can!",
             QColor(120, 190, 110)},
            {"Dan Test", "Work", "Meeting moved to 3.", QColor(180, 120, 200)},
        };
        QList<TableItemPtr> items;
        // Counts days, not minutes: each row is 60 * 60 * 24 seconds older than the one before.
        // Row 0 is 2 May 2011 and row 3 is 29 April.
        int minutes = 0;
        for (const auto &row : rows) {
            auto item = TableMessageItem::itemWithTitle(row.name, row.caption, row.text,
                                                        base.addSecs(-60 * 60 * 24 * minutes++));
            item->setDefaultImage(dot(row.color));
            items.append(item);
        }
        // The list is filled before it becomes the data source, so the table sees all four rows
        // from the start.
        list->setItems(items);
        setDataSource(list);
    }
};

} // namespace

class TableExamplesTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        ViewControllerRegistry::sharedInstance().registerClass(
            "SettingsScreen", "",
            [](const QString &, const QVariantMap &) { return new SettingsScreen; });
        ViewControllerRegistry::sharedInstance().registerClass(
            "MessagesScreen", "",
            [](const QString &, const QVariantMap &) { return new MessagesScreen; });
        Navigator::sharedInstance().urlMap().fromSharedViewController(this, "tt://settings",
                                                                      "SettingsScreen");
        Navigator::sharedInstance().urlMap().fromSharedViewController(this, "tt://messages",
                                                                      "MessagesScreen");
        shownWindow();
    }
};

TEST_F(TableExamplesTest, GroupedSettingsMenu)
{
    // The cast relies on the mapping made in SetUp. A failed open stays null through it and is
    // caught by the ASSERT.
    auto *screen =
        static_cast<SettingsScreen *>(Navigator::sharedInstance().openURL("tt://settings"));
    ASSERT_NE(screen, nullptr);
    TableView *table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    // The long text row is as tall as its text; the others keep their own heights.
    EXPECT_GT(table->rectForRowAtIndexPath({2, 0}).height(), 44);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), 44);
    auto *control = static_cast<TableControlCell *>(table->cellForRowAtIndexPath({1, 0}));
    auto *toggle = qobject_cast<Switch *>(control->control());
    ASSERT_NE(toggle, nullptr);
    // The switch starts on, so one tap must leave it off.
    touch::tapWidget(toggle);
    EXPECT_FALSE(toggle->isOn());
    touch::tapRow(table, {2, 1});
    // Exactly one entry, so the tap on the switch did not count as choosing its row.
    EXPECT_EQ(screen->chosen, QStringList{"Tell a friend"});

    const QImage image = Application::sharedInstance().window().grab().toImage();
    ASSERT_TRUE(saveScreenshot(image, "TableGroupedSettings"));
    // The grouped background beside the rows, white rows inside their margins.
    const QPoint origin = table->mapTo(&Application::sharedInstance().window(), QPoint(0, 0));
    const QRect row = table->rectForRowAtIndexPath({1, 1}).translated(origin);
    // At x = 4 the sample falls in the margin left of the rows, where the grouped background
    // shows.
    EXPECT_EQ(QColor(image.pixel(4, row.center().y())), QColor(197, 204, 212));
    EXPECT_EQ(QColor(image.pixel(row.left() + 14, row.top() + 4)), QColor(Qt::white));
}

TEST_F(TableExamplesTest, PlainMessageList)
{
    auto *screen =
        static_cast<MessagesScreen *>(Navigator::sharedInstance().openURL("tt://messages"));
    ASSERT_NE(screen, nullptr);
    TableView *table = screen->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    auto *cell = static_cast<TableMessageItemCell *>(table->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(cell->titleLabel()->text(), "Ann Example");
    // The height computed from the item alone at width 320 must match the real cell, or the table
    // would reserve the wrong space for it.
    EXPECT_EQ(cell->height(), TableMessageItemCell::rowHeightForObject(cell->object(), 320));
    // These items are given no picture URL, so the default dot alone has to count as a picture.
    EXPECT_TRUE(cell->imageView()->hasImage());
    const QImage image = Application::sharedInstance().window().grab().toImage();
    ASSERT_TRUE(saveScreenshot(image, "TableMessageList"));

    // Edit mode and the Delete button of the second row.
    screen->editButton()->trigger();
    TableViewCell *second = table->cellForRowAtIndexPath({0, 1});
    touch::tapWidget(second->deleteControl());
    // The first tap only asks for confirmation; the row goes with the second. The confirmation
    // button is used next, hence the ASSERT.
    ASSERT_TRUE(second->isShowingDeleteConfirmation());
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   "TableMessageListEditing");
    touch::tapWidget(second->deleteConfirmationButton());
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    // The row is looked up afresh, because the earlier cell pointer belonged to the deleted row.
    // Carla moving up to index 1 shows that Bob's row was the one removed.
    EXPECT_EQ(static_cast<TableMessageItemCell *>(table->cellForRowAtIndexPath({0, 1}))
                  ->titleLabel()
                  ->text(),
              "Carla Demo");
}
