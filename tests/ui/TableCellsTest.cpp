// Items and their cells without a table: the cell class each item gets, layouts from the frame,
// heights, refilling, controls across reuse, and pictures by URL.
#include "TableTestSupport.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/controls/Switch.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/fakeservice/FakeService.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>

namespace {

// One flat colour, so a single pixel tells which picture a cell is showing.
QImage solid(const QColor &color, int side = 16)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Takes an item through the steps a table would: find the cell class, create the cell, fill it,
// size it. Without a positive height the cell gets the row height its class computes for this item
// and width. The caller owns the result.
std::unique_ptr<TableViewCell> cellFor(const TableItemPtr &item, int width = 320, int height = -1)
{
    // An empty source is enough, because the class is chosen from the item passed in and not from
    // the source's own rows.
    ListDataSource source;
    const TableCellClass cellClass = source.cellClassForObject(nullptr, item);
    std::unique_ptr<TableViewCell> cell(cellClass.create());
    cell->setObject(item);
    cell->resize(width, height > 0 ? height : cellClass.rowHeight(item, width));
    return cell;
}

} // namespace

class TableCellsTest : public UiFixture
{
protected:
    void TearDown() override
    {
        // The loader and the bundle are shared by the whole process, and tests here change the
        // loader's byte limit and the resource folder. The variable is unset before the bundle is
        // reset, so that a bundle set up anew does not find this test's folder.
        ImageLoader::resetForTesting();
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
        UiFixture::TearDown();
    }
};

// Several items share a cell class: links and both kinds of button use the text cell, and left and
// right pictures use the image cell. A plain TableItem ends at the base TableViewCell.
TEST_F(TableCellsTest, EachItemGetsItsCellClassMostDerivedFirst)
{
    const struct
    {
        TableItemPtr item;
        QString cell;
    } cases[] = {
        {TableTextItem::itemWithText("t"), TableCellClass::of<TableTextItemCell>().identifier},
        {TableLinkItem::itemWithText("t", "tt://x"),
         TableCellClass::of<TableTextItemCell>().identifier},
        {TableButtonItem::itemWithText("t"), TableCellClass::of<TableTextItemCell>().identifier},
        {TableStyledButtonItem::itemWithText("t"),
         TableCellClass::of<TableTextItemCell>().identifier},
        {TableCaptionItem::itemWithText("t", "c"),
         TableCellClass::of<TableCaptionItemCell>().identifier},
        {TableSubtitleItem::itemWithText("t", "s"),
         TableCellClass::of<TableSubtitleItemCell>().identifier},
        {TableImageItem::itemWithText("t", "bundle://x.png"),
         TableCellClass::of<TableImageItemCell>().identifier},
        {TableRightImageItem::itemWithText("t", "bundle://x.png"),
         TableCellClass::of<TableImageItemCell>().identifier},
        {TableLongTextItem::itemWithText("t"),
         TableCellClass::of<TableLongTextItemCell>().identifier},
        {TableMessageItem::itemWithTitle("t", "c", "x", QDateTime::currentDateTimeUtc()),
         TableCellClass::of<TableMessageItemCell>().identifier},
        {TableControlItem::itemWithCaptionAndSwitch("t", true),
         TableCellClass::of<TableControlCell>().identifier},
        {TableTextFieldItem::itemWithCaption("t"),
         TableCellClass::of<TableControlCell>().identifier},
        {TableActivityItem::itemWithText("t"),
         TableCellClass::of<TableActivityItemCell>().identifier},
        {std::make_shared<TableItem>(), TableCellClass::of<TableViewCell>().identifier},
    };
    ListDataSource source;
    for (const auto &c : cases)
        EXPECT_EQ(source.cellClassForObject(nullptr, c.item).identifier, c.cell);
}

TEST_F(TableCellsTest, TextCellsShowTheirKindAndRefillForTheSameItem)
{
    auto link = TableLinkItem::itemWithText("Profile", "tt://profile");
    auto cell = cellFor(link);
    EXPECT_EQ(cell->textLabel()->text(), "Profile");
    EXPECT_EQ(cell->accessoryType(), TableViewCell::AccessoryType::DisclosureIndicator);
    // Of the 320 pixels, 20 go to the margins of 10 on each side and 20 to the disclosure
    // indicator, which leaves 280. The height is the 44 of a one-line row.
    EXPECT_EQ(cell->textLabel()->geometry(), QRect(10, 0, 320 - 20 - 20, 44));

    link->setText("Account");
    link->setAccessoryURL("tt://info");
    // The cell is handed the same pointer again, so it must refill even though the object has not
    // changed identity. The link still has its first URL, and the accessory URL takes precedence
    // in choosing the accessory.
    cell->setObject(link);
    EXPECT_EQ(cell->textLabel()->text(), "Account");
    EXPECT_EQ(cell->accessoryType(), TableViewCell::AccessoryType::DetailDisclosureButton);

    auto button = cellFor(TableButtonItem::itemWithText("Sign out"));
    EXPECT_TRUE(button->textLabel()->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(button->accessoryType(), TableViewCell::AccessoryType::None);

    auto caption = cellFor(TableCaptionItem::itemWithText("+1 555", "Number"));
    EXPECT_EQ(caption->detailTextLabel()->text(), "Number");
    EXPECT_EQ(caption->detailTextLabel()->geometry().left(), 10);
    // The caption sits at the left margin and the main text follows to its right without
    // overlapping it.
    EXPECT_GT(caption->textLabel()->geometry().left(),
              caption->detailTextLabel()->geometry().right());
}

TEST_F(TableCellsTest, HeightsFollowTheItemsContent)
{
    const QString shortText = "One line";
    const QString longText = QString("A rather long sentence that wraps. ").repeated(12);
    ListDataSource source;
    // Asks the class for a height without creating a cell, so a height may depend on nothing but
    // the item and the width.
    auto heightOf = [&](const TableItemPtr &item, int width) {
        return source.cellClassForObject(nullptr, item).rowHeight(item, width);
    };
    EXPECT_EQ(heightOf(TableLongTextItem::itemWithText(shortText), 300), 44);
    // The text is 420 characters long and has to wrap at 300 pixels. Halving the width must then
    // give more lines and a taller row.
    const int wide = heightOf(TableLongTextItem::itemWithText(longText), 300);
    const int narrow = heightOf(TableLongTextItem::itemWithText(longText), 150);
    EXPECT_GT(wide, 100);
    EXPECT_GT(narrow, wide);
    // Both texts are short, so the picture's side plus 12 pixels is what sets the lower bound
    // here.
    EXPECT_GE(heightOf(TableSubtitleItem::itemWithText("a", "b", "bundle://p.png"), 300),
              TableSubtitleItemCell::imageSide + 12);
    auto image = TableImageItem::itemWithText("a", "");
    image->setImageStyle({QSize(60, 60), 8});
    // A picture 60 high gives a row of 70. The size comes from the style, so the row has its
    // height before any picture is loaded; here the URL is even empty.
    EXPECT_EQ(heightOf(image, 300), 70);
    // The titles are the same, so the difference comes from the caption and the text. The empty
    // date must not upset the calculation either.
    EXPECT_GT(heightOf(TableMessageItem::itemWithTitle("t", "c", "text", {}), 300),
              heightOf(TableMessageItem::itemWithTitle("t", "", "", {}), 300));
    // Nothing to draw never breaks a height.
    EXPECT_EQ(heightOf(nullptr, 300), 44);
}

TEST_F(TableCellsTest, SubtitleAndMessageCellsLayOutFromTheirFrame)
{
    auto subtitle = TableSubtitleItem::itemWithText("Ann", "+1 555 0100", "bundle://none.png");
    // The URL leads to no picture, so the view has to show this default, which is set before the
    // cell is made.
    subtitle->setDefaultImage(solid(Qt::red));
    auto cell = cellFor(subtitle);
    EXPECT_EQ(cell->imageView()->geometry().left(), 10);
    EXPECT_EQ(cell->imageView()->image(), subtitle->defaultImage());
    // The margin of 10, then the picture, then a gap of 10.
    EXPECT_EQ(cell->textLabel()->geometry().left(), 10 + TableSubtitleItemCell::imageSide + 10);
    // bottom() is the last pixel inside, so one more means that the two labels touch without a gap
    // or an overlap.
    EXPECT_EQ(cell->detailTextLabel()->geometry().top(),
              cell->textLabel()->geometry().bottom() + 1);

    const QDateTime stamp = QDateTime(QDate(2011, 3, 4), QTime(9, 30), Qt::UTC);
    auto message = TableMessageItem::itemWithTitle("Bob", "Re: lunch", "See you at noon", stamp);
    auto messageCell = cellFor(message);
    auto *m = static_cast<TableMessageItemCell *>(messageCell.get());
    EXPECT_EQ(m->titleLabel()->text(), "Bob");
    // The stamp is in UTC and the label shows local time, so the expected text has to be converted
    // too. In a zone ten hours behind UTC, 9:30 on 4 March reads 3/3/11.
    EXPECT_EQ(m->timestampLabel()->text(), stamp.toLocalTime().toString("M/d/yy"));
    EXPECT_EQ(m->timestampLabel()->geometry().right(), 320 - 10 - 1);
    EXPECT_LT(m->titleLabel()->geometry().right(), m->timestampLabel()->geometry().left());
    EXPECT_GT(m->captionLabel()->geometry().top(), m->titleLabel()->geometry().top());
    EXPECT_GT(m->messageLabel()->geometry().top(), m->captionLabel()->geometry().top());
    // Without a picture the texts start at the margin.
    EXPECT_EQ(m->titleLabel()->geometry().left(), 10);

    // Edit mode moves the content right of the delete control.
    m->setEditing(true);
    // The same cell lays itself out again on setEditing, with no new size and no refill: the title
    // moves from 10 to the width of the edit control plus 10.
    EXPECT_EQ(m->titleLabel()->geometry().left(), TableViewCell::editControlWidth + 10);
}

// The control belongs to the item, and a cell is only its parent while showing it. These steps
// follow the parent through filling, reuse and the end of the cell.
TEST_F(TableCellsTest, ControlCellsBorrowTheItemsControl)
{
    auto toggle = TableControlItem::itemWithCaptionAndSwitch("Sounds", true);
    auto field = TableTextFieldItem::itemWithCaption("Name", "Ann", "Your name");
    auto cell = cellFor(toggle);
    auto *controlCell = static_cast<TableControlCell *>(cell.get());
    // The plain pointer is still used after the cell has moved on to another item. It stays valid
    // because toggle keeps the item, and with it the switch, alive.
    QWidget *sw = toggle->control();
    EXPECT_EQ(sw->parentWidget(), cell.get());
    EXPECT_EQ(sw->geometry().right(), 320 - 10 - 1);
    EXPECT_EQ(cell->textLabel()->text(), "Sounds");

    // Reused for the text field: the switch goes back to its item, keeping its state.
    cell->setObject(field);
    EXPECT_EQ(controlCell->control(), field->textField());
    // With no parent, the switch is out of reach of the cell's destructor, which deletes whatever
    // children the cell still has.
    EXPECT_EQ(sw->parentWidget(), nullptr);
    EXPECT_TRUE(qobject_cast<Switch *>(sw)->isOn());
    EXPECT_EQ(field->textField()->geometry().left(), 10 + TableControlCell::captionWidth);
    EXPECT_EQ(field->text(), "Ann");
    EXPECT_EQ(field->placeholder(), "Your name");

    // The cell going away leaves the control with the item.
    cell.reset();
    // Had the field still been a child of the cell, Qt would have deleted it along with the cell.
    ASSERT_NE(field->textField(), nullptr);
    EXPECT_EQ(field->textField()->parentWidget(), nullptr);
    // Dropped by hand once the cell is gone, so the items clean up controls that no longer sit in
    // any cell.
    field.reset();
    toggle.reset();
}

TEST_F(TableCellsTest, ImagesLoadFromBundleAndDocumentsAndFallBackToTheDefault)
{
    const QString resources = tempPath("resources");
    QDir().mkpath(resources);
    ASSERT_TRUE(solid(Qt::green).save(resources + "/Checkmark-32.png"));
    ASSERT_TRUE(solid(Qt::blue).save(documentsPath() + "/photo.png"));
    // No case expects yellow. If it shows, a documents URL has followed ../ out of its folder.
    ASSERT_TRUE(solid(Qt::yellow).save(tempPath("outside.png")));
    // Set before the reset, so the bundle that is set up next can pick up this folder.
    qputenv("KOLVO_RESOURCES", resources.toUtf8());
    Bundle::resetForTesting();

    // Red stands for the fallback and for nothing else, so a red pixel always means that the URL
    // gave no picture.
    const QImage fallback = solid(Qt::red);
    const struct
    {
        QString url;
        QColor shown;
    } cases[] = {
        {"bundle://Checkmark-32.png", Qt::green},
        {"documents://photo.png", Qt::blue},
        {"documents://../outside.png", Qt::red},
        {"bundle://missing.png", Qt::red},
        {"ftp://example.com/a.png", Qt::red},
        {"http://example.com/a.png", Qt::red},
        {"not a url", Qt::red},
    };
    for (const auto &c : cases) {
        auto item = TableImageItem::itemWithText("row", c.url);
        item->setDefaultImage(fallback);
        auto cell = cellFor(item);
        // Read right after filling, with no wait, so bundle and document pictures have to be there
        // at once.
        EXPECT_EQ(QColor(cell->imageView()->image().pixel(4, 4)), c.shown) << c.url.toStdString();
    }
    auto right = TableRightImageItem::itemWithText("row", "bundle://Checkmark-32.png");
    auto cell = cellFor(right);
    // The same cell class as for a left picture, but laid out the other way round: picture at the
    // right margin, text ending before it.
    EXPECT_EQ(cell->imageView()->geometry().right(), 320 - 10 - 1);
    EXPECT_LT(cell->textLabel()->geometry().right(), cell->imageView()->geometry().left());
}

// Over HTTPS from a server whose authority the process trusts, as the application trusts the
// local service's: the picture loader's own network manager takes the process's trusted roots.
TEST_F(TableCellsTest, RemoteImagesArriveLaterAndOversizedOnesAreRefused)
{
    // Comes before the service, which starts with an identity issued by this authority, and lives
    // until the end of the test.
    TrustedAuthority authority;
    FakeService service;
    ASSERT_TRUE(service.startWithCertificate(authority.serverIdentity()));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    solid(Qt::magenta).save(&buffer, "PNG");
    FakeService::Reply reply;
    reply.body = png;
    reply.contentType = "image/png";
    service.setReply("/small.png", reply);
    // The body begins with the same valid PNG, and the 4096 added bytes alone put it over the
    // limit of 2048. A refusal is therefore about size and not about a broken picture.
    reply.body = png + QByteArray(4096, '\0');
    service.setReply("/large.png", reply);
    ImageLoader::sharedInstance().setMaximumBytes(2048);

    auto small = TableSubtitleItem::itemWithText("a", "b", service.urlForPath("/small.png"));
    small->setDefaultImage(solid(Qt::red));
    auto cell = cellFor(small);
    // No events have been handled since the request, so the reply cannot be in yet and the default
    // shows.
    EXPECT_EQ(QColor(cell->imageView()->image().pixel(4, 4)), QColor(Qt::red));
    ASSERT_TRUE(waitUntil([&] { return !cell->imageView()->loadedImage().isNull(); }));
    EXPECT_EQ(QColor(cell->imageView()->image().pixel(4, 4)), QColor(Qt::magenta));

    auto large = TableSubtitleItem::itemWithText("a", "b", service.urlForPath("/large.png"));
    large->setDefaultImage(solid(Qt::red));
    auto other = cellFor(large);
    // Makes sure the request really reached the service. Otherwise a picture that was never asked
    // for would pass as one that was refused.
    ASSERT_TRUE(waitUntil([&] { return service.requestsForPath("/large.png").size() == 1; }));
    QCoreApplication::processEvents();
    // The condition never holds, so this waits out its full time and gives an oversized picture
    // the chance to appear wrongly. The false result is expected and ignored.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(other->imageView()->loadedImage().isNull());
    EXPECT_EQ(QColor(other->imageView()->image().pixel(4, 4)), QColor(Qt::red));
    // A cached picture shows at once in another cell.
    auto again = cellFor(small);
    EXPECT_EQ(QColor(again->imageView()->image().pixel(4, 4)), QColor(Qt::magenta));
    service.stop();
}
