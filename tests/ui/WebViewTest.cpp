/*
 * Checks how a web view loads pages from strings and over HTTP, strips scripts, applies styles and
 * reports to its delegate. The recording delegate logs start, finish and failure, and decides
 * whether a clicked link is followed. HTML strings finish loading within the call, so their log
 * can be compared at once; HTTP loads need a wait until the log has grown. A local service
 * supplies the HTTP pages.
 */
#include "TableTestSupport.h"

#include "tools/fakeservice/FakeService.h"

#include "platform/ui/media/WebView.h"
#include "platform/ui/media/WebViewDelegate.h"

#include <QTextBlock>

namespace {

class RecordingWebDelegate : public WebViewDelegate
{
public:
    bool webViewShouldStartLoadWithRequest(WebView *, const QUrl &url, NavigationType) override
    {
        links.append(url.toString());
        return follows;
    }
    void webViewDidStartLoad(WebView *) override { log.append("start"); }
    // Adds the title at that moment, so the log also proves that it was known when loading
    // finished.
    void webViewDidFinishLoad(WebView *view) override { log.append("finish " + view->title()); }
    void webViewDidFailLoadWithError(WebView *, const QString &) override { log.append("fail"); }

    QStringList log;
    QStringList links;
    // Refuses links by default: a click is then recorded without starting a load.
    bool follows = false;
};

// Clicks the first occurrence of a link's text.
void clickText(WebView *view, const QString &text)
{
    const QTextCursor found = view->document()->find(text);
    // Ends only this helper, not the calling test, but the failure is still recorded.
    ASSERT_FALSE(found.isNull());
    QTextCursor inside(view->document());
    // One character in, so the click lands within the link and not on its edge.
    inside.setPosition(found.selectionStart() + 1);
    // The rectangle is in viewport coordinates, which is why the events go to the viewport and not
    // to the view.
    const QPoint point = view->cursorRect(inside).center();
    touch::send(view->viewport(), view->viewport(), QEvent::MouseButtonPress, point);
    touch::send(view->viewport(), view->viewport(), QEvent::MouseButtonRelease, point);
}

} // namespace

class WebViewTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        view = std::make_unique<WebView>();
        view->resize(320, 400);
        view->setDelegate(&delegate);
        view->show();
    }

    std::unique_ptr<WebView> view;
    RecordingWebDelegate delegate;
};

TEST_F(WebViewTest, ALocalPageShowsWithItsTitleAndWithoutScripts)
{
    // Scripts sit in both head and body, one tag in upper case, to show that neither place nor
    // case lets their source show up as text. The title's surrounding blanks are trimmed.
    view->loadHTMLString("<html><head><title> Terms </title><script>document.write('evil')"
                         "</script></head><body><p onclick=\"x()\">Read these terms.</p>"
                         "<SCRIPT type='text/javascript'>alert(1)</SCRIPT></body></html>");
    EXPECT_EQ(delegate.log, QStringList({"start", "finish Terms"}));
    EXPECT_EQ(view->title(), "Terms");
    const QString text = view->toPlainText();
    EXPECT_TRUE(text.contains("Read these terms."));
    EXPECT_FALSE(text.contains("evil"));
    EXPECT_FALSE(text.contains("alert"));
}

TEST_F(WebViewTest, StyleBlocksApplyAndFetchNothing)
{
    view->loadHTMLString("<html><head><style type=\"text/css\">p { text-align: center; }"
                         " .note { color: #e57e00; background-image: url(file:///etc/passwd); }"
                         "</style></head><body><p>Centred <span class=\"note\">orange</span></p>"
                         "</body></html>");
    const QTextCursor found = view->document()->find("orange");
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.block().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTextCursor inside(view->document());
    // charFormat() describes the character before the cursor; at the start of "orange" it would
    // report the blank outside the span.
    inside.setPosition(found.selectionStart() + 1);
    EXPECT_EQ(inside.charFormat().foreground().color(), QColor("#e57e00"));
    // The rule's colour is applied while its background image is dropped.
    EXPECT_EQ(inside.charFormat().background().style(), Qt::NoBrush);
}

TEST_F(WebViewTest, LinksGoToTheDelegateWhichDecides)
{
    // The second argument is the base address: "page2.html" resolves below /docs/, while the link
    // with its own scheme stays as it is.
    view->loadHTMLString("<body><a href=\"tt://settings\">app link</a> "
                         "<a href=\"page2.html\">relative</a></body>",
                         QUrl("https://example.invalid/docs/"));
    clickText(view.get(), "app link");
    clickText(view.get(), "relative");
    EXPECT_EQ(delegate.links,
              QStringList({"tt://settings", "https://example.invalid/docs/page2.html"}));
    // Refused links load nothing.
    EXPECT_FALSE(view->isLoading());
    // The single start belongs to the HTML string itself.
    EXPECT_EQ(delegate.log.filter("start").size(), 1);
}

TEST_F(WebViewTest, FetchesHttpPagesAndFollowsLinksTheDelegateAllows)
{
    FakeService service;
    ASSERT_TRUE(service.start());
    FakeService::Reply first;
    first.contentType = "text/html; charset=utf-8";
    first.body = QString("<html><head><title>Caf\u00e9</title></head><body>"
                         "<a href=\"/second\">next</a></body></html>")
                     .toUtf8();
    service.setReply("/first", first);
    // Copied to keep the content type; only the body changes.
    FakeService::Reply second = first;
    second.body = "<html><head><title>Second</title></head><body>two</body></html>";
    service.setReply("/second", second);

    view->loadRequest(QUrl(service.urlForPath("/first")));
    EXPECT_TRUE(view->isLoading());
    // Two entries are start and finish. Waiting for the count keeps the test from reading the log
    // halfway through a load.
    ASSERT_TRUE(waitUntil([&] { return delegate.log.size() == 2; }));
    EXPECT_EQ(delegate.log, QStringList({"start", QString("finish Caf\u00e9")}));
    // Switched on only now, so the click below is the first link to be followed; its load brings
    // the log to four entries.
    delegate.follows = true;
    clickText(view.get(), "next");
    ASSERT_TRUE(waitUntil([&] { return delegate.log.size() == 4; }));
    EXPECT_EQ(delegate.log.last(), "finish Second");
    EXPECT_EQ(view->currentURL().path(), "/second");
}

TEST_F(WebViewTest, FailuresAreReported)
{
    view->loadRequest(QUrl("file:///etc/passwd"));
    // Compared without waiting: a file address is refused within the call, yet still reports a
    // start before the failure.
    EXPECT_EQ(delegate.log, QStringList({"start", "fail"}));

    FakeService service;
    ASSERT_TRUE(service.start());
    FakeService::Reply missing;
    missing.status = 404;
    service.setReply("/missing", missing);
    FakeService::Reply large;
    large.contentType = "text/html";
    large.body = QByteArray(5000, 'x');
    service.setReply("/large", large);

    delegate.log.clear();
    view->loadRequest(QUrl(service.urlForPath("/missing")));
    ASSERT_TRUE(waitUntil([&] { return delegate.log.size() == 2; }));
    EXPECT_EQ(delegate.log.last(), "fail");

    // Emptied again so that two entries mean this load alone.
    delegate.log.clear();
    // Set just before the last request: a body of 5000 bytes exceeds the limit of 1000, so the
    // load fails despite a good reply.
    view->setMaximumBytes(1000);
    view->loadRequest(QUrl(service.urlForPath("/large")));
    ASSERT_TRUE(waitUntil([&] { return delegate.log.size() == 2; }));
    EXPECT_EQ(delegate.log.last(), "fail");
}
