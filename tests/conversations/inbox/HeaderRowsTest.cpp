// The inbox rows: their titles, pictures and corner marks, the markup of their text, and the
// cells that draw them (with a screenshot under the build folder for a person to look at).

#include "InboxFixture.h"

#include "Classes/conversations/Emotifier.h"
#include "Classes/conversations/inbox/HeaderCell.h"
#include "Classes/conversations/inbox/HeaderMarkup.h"
#include "Classes/conversations/thread/BubbleCell.h"
#include "Classes/shell/screens/AppTableViewController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/Themer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/media/URLImageView.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"

#include <QLabel>

namespace {

// Checks the inbox rows from stored data up to drawn cells. Tests write recipients, threads and
// messages to the fixture's database, reload the shared model, and read the resulting row items
// directly or through a cell. The sort order and the markup need no stored rows and are checked on
// hand-made items and plain strings. Settings, network status, emoticons and styles are
// process-wide, so the fixture sets them before each test. The screen class here puts that same
// model into a real table for the screenshot.
class SampleInbox : public AppTableViewController
{
public:
    SampleInbox()
    {
        setTitle(u"Messages"_s);
        setVariableHeightRows(true);
        // The shared model lives for the process; the screen only borrows it.
        setDataSource(std::shared_ptr<TableDataSource>(&HeaderDataSource::sharedInstance(),
                                                       [](TableDataSource *) {}));
    }
};

} // namespace

class HeaderRowsTest : public InboxFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, and the variable is cleared before the bundle is reset, so
        // nothing looked up after the reset can still pick up a resource path from the
        // environment.
        InboxFixture::SetUp();
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
        Animation::setDurationsDisabled(true);
        resetScreens();
        GlobalStyleSheet::install();
        Emotifier::sharedInstance().resetEmoticons();
        Settings::sharedInstance().setShowEmoticons(true);
        Settings::sharedInstance().setShowPicturesInHeaderView(true);
        // Pinned, because unsent rows gain an extra line when offline and the results would
        // otherwise depend on the machine's own network.
        Reachability::setNetworkStatus(Reachability::ReachableViaWiFi);
    }

    // Undoes the process-wide state in front of the base fixture's own teardown, which runs last;
    // screens go first because they still use the model and the styles.
    void TearDown() override
    {
        resetScreens();
        Reachability::resetNetworkStatus();
        Themer::resetSharedInstanceForTesting();
        StyleSheet::resetForTesting();
        InboxFixture::TearDown();
    }

    // A row of a stored thread as the model builds it.
    HeaderItemPtr rowOf(const QList<int> &members, const QString &text, int status = 0,
                        int unread = 0)
    {
        // The message is stored before the reload, since the model builds its rows from the
        // database. Looking the row up by thread id keeps threads from earlier calls in the same
        // test out of the way.
        const int id = thread(members, unread);
        message(id, 0, text, {}, status);
        model().loadFromDb();
        return model().itemForThreadId(id);
    }

    std::shared_ptr<TestChatService> dogearService()
    {
        // The id 5 is the one tests pass to onService; that match is what links a recipient to
        // this service's dogear picture.
        auto service = ChatService::create<TestChatService>(
            {{u"id"_s, u"5"_s}, {u"name"_s, u"Dog"_s}, {u"dogear_url"_s, u"bundle://dog.png"_s}});
        ChatServiceManager::sharedInstance().addChatService(service);
        return service;
    }

    static int onService(const QString &id, int serviceId, const QString &name = {})
    {
        // A name left out is stored as SQL NULL, not as an empty string. The insert's result
        // serves as the recipient id that callers put into threads.
        return int(exec(u"INSERT INTO recipients (destination, chat_service_id, display_name) "
                        "VALUES (?,?,?)"_s,
                        {id, serviceId, name.isNull() ? QVariant() : name}));
    }
};

TEST_F(HeaderRowsTest, TitlesPicturesAndCornerMarks)
{
    dogearService();
    const int zed = person(u"+15550001111"_s, u"Zed"_s);
    const int amy = person(u"+15550002222"_s, u"Amy"_s);
    const int nameless = person(u"5550003333"_s);
    const int withPicture = person(u"+15550004444"_s, u"Pic"_s);
    exec(u"UPDATE recipients SET image_url='http://pics/p.png' WHERE recipient_id=?"_s,
         {withPicture});
    const int dogA = onService(u"a@dog"_s, 5, u"Dog A"_s);
    const int dogB = onService(u"b@dog"_s, 5, u"Dog B"_s);

    struct Case
    {
        const char *label;
        QList<int> members;
        QString title;
        QString imageUrl;
        QString dogear;
    };
    // Zed is given before Amy yet the title reads "Amy, Zed", so titles follow the names and not
    // the member order. Dog A with Amy gets no dogear because only one of the two is on service 5.
    const Case cases[] = {
        {"two names sorted, no picture", {zed, amy}, u"Amy, Zed"_s, {}, {}},
        {"a nameless recipient shows its number",
         {nameless},
         KolvoAdditions::stringAsPhoneNumber(u"5550003333"_s),
         {},
         {}},
        {"one recipient's picture", {withPicture}, u"Pic"_s, u"http://pics/p.png"_s, {}},
        {"all on one service", {dogA, dogB}, u"Dog A, Dog B"_s, {}, u"bundle://dog.png"_s},
        {"mixed services", {dogA, amy}, u"Amy, Dog A"_s, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const HeaderItemPtr row = rowOf(c.members, u"x"_s);
        // Stops here on a missing row, as the checks below dereference it.
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title(), c.title);
        EXPECT_EQ(row->imageURL(), c.imageUrl);
        EXPECT_EQ(row->dogearUrl(), c.dogear);
    }
}

TEST_F(HeaderRowsTest, NewerRowsSortFirst)
{
    const auto row = [](int thread, qint64 secs) {
        auto item = std::make_shared<HeaderItem>();
        item->setThreadId(thread);
        // A negative value leaves the timestamp unset, which plays the unreadable time in the
        // cases below.
        if (secs >= 0)
            item->setTimestamp(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC));
        return item;
    };
    struct Case
    {
        const char *label;
        HeaderItemPtr a;
        HeaderItemPtr b;
        bool aFirst;
    };
    // Thread 9 without a time still loses to thread 2 at 100, so the higher thread id decides only
    // between equal times, as with 3 and 2 at 100.
    const Case cases[] = {
        {"newer time first", row(1, 200), row(2, 100), true},
        {"older time after", row(1, 100), row(2, 200), false},
        {"an unreadable time after a readable one", row(9, -1), row(2, 100), false},
        {"a readable time before an unreadable one", row(2, 100), row(9, -1), true},
        {"equal times: the higher thread first", row(3, 100), row(2, 100), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.a->isNewerThan(*c.b), c.aFirst);
    }
}

TEST_F(HeaderRowsTest, MarkupTable)
{
    // The translation holds angle brackets on purpose: the failed case must show them escaped
    // while the italic tags around them stay real markup.
    Localizer::setTable({{u"Message delivery error"_s, u"Not <sent>"_s},
                         {u"No Internet connection"_s, u"Offline"_s}});
    const QString smile = Emotifier::sharedInstance().tagForCode(u":-)"_s, false);
    // With an empty tag the "emoticons on" case would expect just "hi " and prove nothing about
    // the replacement.
    ASSERT_FALSE(smile.isEmpty());
    struct Case
    {
        const char *label;
        QString text;
        int status;
        bool emoticons;
        bool reachable;
        QString markup;
    };
    // Status -1 gets the error line even while online. Status 3 gets the offline line only when
    // the network is unreachable, and status 2 gets neither.
    const Case cases[] = {
        {"escaped", u"a < b & \"c\""_s, 2, true, true, u"a &lt; b &amp; &quot;c&quot;"_s},
        {"lines kept", u"one\ntwo"_s, 2, true, true, u"one<br/>two"_s},
        {"numbers and addresses as written", u"call 6505551234 or ann@example.com"_s, 2, true, true,
         u"call 6505551234 or ann@example.com"_s},
        {"emoticons on", u"hi :-)"_s, 2, true, true, u"hi "_s + smile},
        {"emoticons off", u"hi :-)"_s, 2, false, true, u"hi :-)"_s},
        {"failed: escaped error line", u"x"_s, -1, true, true, u"<i>Not &lt;sent&gt;</i><br/>x"_s},
        {"unsent while offline", u"x"_s, 3, true, false, u"<i>Offline</i><br/>x"_s},
        {"unsent while online", u"x"_s, 3, true, true, u"x"_s},
        {"delivered while offline", u"x"_s, 2, true, false, u"x"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(HeaderMarkup::markupForText(c.text, c.status, c.emoticons, c.reachable),
                  c.markup);
    }
}

TEST_F(HeaderRowsTest, CellsAreRefilledForTheSameRowAndKeepTheirHeight)
{
    // Status 3 makes the text depend on the network, and the two unread messages bring out the
    // blue dot.
    const HeaderItemPtr row =
        rowOf({person(u"+15550001111"_s, u"Ann"_s)}, u"waiting to go"_s, 3, 2);
    HeaderCell cell;
    cell.resize(320, HeaderCell::kRowHeight);
    cell.setObject(row);
    EXPECT_EQ(cell.markup(), u"waiting to go"_s);
    EXPECT_FALSE(cell.blueDotView()->isHidden());
    // The file's name in the bundle, letter case included.
    EXPECT_FALSE(cell.blueDotView()->pixmap().isNull());
    EXPECT_TRUE(cell.dogearView()->isHidden());
    EXPECT_EQ(cell.titleLabel()->text(), u"Ann"_s);

    // The network went away: the same row given again shows the no-connection line.
    Reachability::setNetworkStatus(Reachability::NotReachable);
    // Nothing in the row has changed, only the network. A cell that skipped refilling for an
    // object it already holds would keep the old text.
    cell.setObject(row);
    EXPECT_TRUE(cell.markup().startsWith(u"<i>"_s));

    for (const QString &text : {u""_s, u"short"_s, QString(2000, u'w')}) {
        // A clone takes the new text, so the model's own row stays as it was.
        auto item = row->clone();
        item->setText(text);
        EXPECT_EQ(HeaderCell::rowHeightForObject(item, 320), 68);
    }
}

TEST_F(HeaderRowsTest, LayoutWithAndWithoutPictures)
{
    const int ann = person(u"+15550001111"_s, u"Ann"_s);
    exec(u"UPDATE recipients SET image_url='http://pics/ann.png' WHERE recipient_id=?"_s, {ann});
    const HeaderItemPtr row = rowOf({ann}, u"hello"_s);
    HeaderCell cell;
    cell.resize(320, HeaderCell::kRowHeight);
    cell.setObject(row);
    // The cell sits in no window, so layout is run by hand before the frames are read.
    cell.layoutSubviews();
    const QRect content = cell.contentRect();
    // The picture spans 20 to 70 from the content's left edge, and the text starts at 75, which
    // leaves a gap of 5.
    EXPECT_EQ(cell.imageView()->geometry(), QRect(content.left() + 20, content.top() + 8, 50, 50));
    EXPECT_EQ(cell.titleLabel()->geometry().left(), content.left() + 75);
    EXPECT_EQ(cell.styledTextView()->geometry().left(), content.left() + 75);
    EXPECT_EQ(cell.dogearView()->geometry(), QRect(0, 0, 23, 23));
    EXPECT_EQ(cell.blueDotView()->geometry().size(), QSize(12, 12));
    // The time sits at the right of the title, which leaves room for it.
    EXPECT_LE(cell.titleLabel()->geometry().right(), cell.timestampLabel()->geometry().left());

    // The time is hidden during layout, so the flag needs a new pass before the check.
    cell.setShowingDeleteConfirmation(true);
    cell.layoutSubviews();
    EXPECT_TRUE(cell.timestampLabel()->isHidden());

    // The row is set and laid out again after the setting changes. Without a picture the title
    // moves from 75 back to 20, where the picture used to start.
    Settings::sharedInstance().setShowPicturesInHeaderView(false);
    cell.setObject(row);
    cell.layoutSubviews();
    EXPECT_TRUE(cell.imageView()->isHidden());
    EXPECT_EQ(cell.titleLabel()->geometry().left(), content.left() + 20);

    // A reused cell must not carry the last row's picture or placeholder over to the next one.
    cell.prepareForReuse();
    EXPECT_TRUE(cell.imageView()->urlPath().isEmpty());
    EXPECT_TRUE(cell.imageView()->defaultImage().isNull());
}

TEST_F(HeaderRowsTest, ScreenshotOfAFewRows)
{
    dogearService();
    const int ann = person(u"+15550001111"_s, u"Ann Smith"_s);
    const int bob = person(u"+15550002222"_s, u"Bob"_s);
    const int nameless = person(u"6505550199"_s);
    const int dog = onService(u"rex@dog"_s, 5, u"Rex"_s);
    // The times 40, 30, 20 and 10 put these threads in the order a, b, c, d from the top, which
    // the indexes at the end rely on: a is unread, b failed, d is on the dogear service.
    const int a = thread({ann}, 2);
    const int b = thread({ann, bob});
    const int c = thread({nameless});
    const int d = thread({dog});
    message(a, 40, u"Lunch at noon? :-)"_s);
    message(b, 30, u"Sent from the train & it <failed>"_s, {}, -1);
    message(c, 20, u"Call me at 6505550199\nsecond line"_s);
    message(d, 10, u"Woof"_s);
    model().loadFromDb();

    ApplicationWindow &window = Application::sharedInstance().window();
    window.makeKeyAndVisible();
    auto *screen = new SampleInbox;
    window.setRootViewController(new NavigationController(screen));
    ASSERT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
    // Lets queued layout and paint events run, so the grabbed picture shows finished rows.
    QCoreApplication::processEvents();
    ASSERT_TRUE(saveScreenshot(window.grab().toImage(), u"InboxRows"_s));

    QList<HeaderCell *> cells = window.findChildren<HeaderCell *>();
    // The search also finds hidden cells, and in object tree order, so those are dropped and the
    // rest sorted by their place on screen.
    cells.removeIf([](HeaderCell *cell) { return !cell->isVisible(); });
    // Guards the fixed indexes below, one cell for each stored thread.
    ASSERT_EQ(cells.size(), 4);
    std::sort(cells.begin(), cells.end(), [](HeaderCell *x, HeaderCell *y) {
        return x->mapToGlobal(QPoint()).y() < y->mapToGlobal(QPoint()).y();
    });
    EXPECT_EQ(cells.at(0)->height(), 68);
    EXPECT_FALSE(cells.at(0)->blueDotView()->isHidden());
    EXPECT_TRUE(cells.at(1)->markup().startsWith(u"<i>"_s));
    EXPECT_FALSE(cells.at(3)->dogearView()->isHidden());
    EXPECT_FALSE(cells.at(0)->background().isNull());
}
