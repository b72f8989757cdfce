/*
 * Shows HTML in a text browser, either given as a string or downloaded. loadRequest starts the
 * download and finishReply checks and decodes it; both ways of loading end in showPage, which
 * filters the HTML before display. m_reply is the one current download, and every new load stops
 * it first. The delegate hears of start, finish and failure, and decides on tapped links.
 */
#include "WebView.h"

#include "WebViewDelegate.h"

#include "platform/net/NetworkAccess.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>

WebView::WebView(QWidget *parent) : QTextBrowser(parent)
{
    // Keeps the browser from following links itself, so a click only emits anchorClicked and ends
    // in linkActivated.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &WebView::linkActivated);
}

WebView::~WebView()
{
    // The reply belongs to the thread's shared manager: it goes now, without reaching this view.
    stopLoading();
}

WebViewDelegate *WebView::delegate() const
{
    return m_delegate.get();
}

void WebView::setDelegate(WebViewDelegate *delegate)
{
    m_delegate.set(delegate);
}

QString WebView::withoutScripts(const QString &html)
{
    // The match runs to the closing tag or, without one, to the end of the text: "a<script>x"
    // leaves "a".
    static const QRegularExpression blocks(QStringLiteral("<script\\b[^>]*>.*?(</script\\s*>|$)"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    // Style blocks stay: they run nothing, and whatever they name to fetch goes through
    // loadResource, which fetches nothing.
    // Event-handler attributes would do nothing here, but they are not kept either.
    static const QRegularExpression handlers(
        QStringLiteral("\\s+on[a-z]+\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString clean = html;
    clean.remove(blocks);
    // For example, <a onclick="f()" href="x"> becomes <a href="x">.
    clean.remove(handlers);
    return clean;
}

QString WebView::title() const
{
    return document()->metaInformation(QTextDocument::DocumentTitle).trimmed();
}

QVariant WebView::loadResource(int type, const QUrl &name)
{
    // Pages load nothing more: no images or style sheets from the network or, worse, from
    // local files named by a remote page.
    Q_UNUSED(type)
    Q_UNUSED(name)
    return {};
}

void WebView::showPage(const QString &html, const QUrl &url)
{
    m_currentURL = url;
    // The HTML is kept as received; reloadPage passes it through the filter again.
    m_currentHTML = html;
    document()->setBaseUrl(url);
    setHtml(withoutScripts(html));
}

void WebView::loadHTMLString(const QString &html, const QUrl &baseURL)
{
    // Otherwise an earlier download could finish later and replace this page.
    stopLoading();
    if (WebViewDelegate *d = delegate())
        d->webViewDidStartLoad(this);
    showPage(html, baseURL);
    // The delegate is looked up again, since the first callback may have changed it.
    if (WebViewDelegate *d = delegate())
        d->webViewDidFinishLoad(this);
}

void WebView::loadRequest(const QUrl &url)
{
    stopLoading();
    // The start is reported before the URL is checked, so a refused URL also gives a start
    // followed by a failure.
    if (WebViewDelegate *d = delegate())
        d->webViewDidStartLoad(this);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail(QStringLiteral("unsupported URL"));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = NetworkAccess::managerForCurrentThread()->get(request);
    // The lambdas hold this particular reply, because m_reply may point to a later one by the time
    // they run.
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > m_maximumBytes) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishReply(reply); });
}

void WebView::reloadPage()
{
    // The prefix covers https too. m_currentURL changes only when a page is shown, so after a
    // failed load this reloads the last page shown.
    if (m_currentURL.scheme().startsWith(QLatin1String("http")))
        loadRequest(m_currentURL);
    else
        loadHTMLString(m_currentHTML, m_currentURL);
}

void WebView::stopLoading()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // Cleared and disconnected before the abort, which emits finished at once; otherwise a
    // deliberate stop would be reported as a failure.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void WebView::finishReply(QNetworkReply *reply)
{
    // Deleted later, not here, because this runs inside the reply's own signal.
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    // Tested before the error, since the abort also sets one and its text would hide the real
    // reason.
    if (reply->property("tooLarge").toBool()) {
        fail(QStringLiteral("page too large"));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }
    const QByteArray body = reply->readAll();
    // Checked again on the complete body, whatever progress was reported.
    if (body.size() > m_maximumBytes) {
        fail(QStringLiteral("page too large"));
        return;
    }
    // The charset the server names, else what the page declares, else UTF-8.
    QString html;
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const qsizetype charsetAt = type.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (charsetAt >= 0) {
        // 8 is the length of "charset=": in "text/html; charset=ISO-8859-1" it is found at 11, so
        // the name starts at 19. A name the decoder does not know falls back to UTF-8.
        const QByteArray charset = type.mid(charsetAt + 8).trimmed().toLatin1();
        QStringDecoder decoder(charset.constData());
        html = decoder.isValid() ? decoder.decode(body) : QString::fromUtf8(body);
    } else {
        QStringDecoder decoder(
            QStringConverter::encodingForHtml(body).value_or(QStringConverter::Utf8));
        html = decoder.decode(body);
    }
    // After redirects this is the final address, so relative links resolve against the page that
    // really answered.
    showPage(html, reply->url());
    if (WebViewDelegate *d = delegate())
        d->webViewDidFinishLoad(this);
}

void WebView::fail(const QString &error)
{
    if (WebViewDelegate *d = delegate())
        d->webViewDidFailLoadWithError(this, error);
}

void WebView::linkActivated(const QUrl &link)
{
    // On a page at /a/b.html the link c.html becomes /a/c.html. Without a valid page URL the link
    // is used as it is.
    const QUrl url = m_currentURL.isValid() ? m_currentURL.resolved(link) : link;
    WebViewDelegate *d = delegate();
    // With no delegate, a tapped link does nothing.
    if (!d || !d->webViewShouldStartLoadWithRequest(this, url,
                                                    WebViewDelegate::NavigationType::LinkClicked))
        return;
    // The delegate's consent is not enough: a mailto link, for instance, is still not followed.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        loadRequest(url);
}
