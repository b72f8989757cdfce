#pragma once

#include "platform/ui/app/DelegateLifetime.h"
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <memory>

class QNetworkReply;
class WebViewDelegate;

// A simple web view on a rich-text browser: it shows an HTML string or a page fetched over http
// or https, never runs scripts and loads no sub-resources. A tapped link goes to the delegate,
// which decides whether this view follows it; nothing is opened elsewhere by the view itself.
// The page title is the document's <title>.
class WebView : public QTextBrowser
{
    Q_OBJECT

public:
    static constexpr qint64 defaultMaximumBytes = 4 * 1024 * 1024;
    static constexpr int defaultTimeoutMs = 60000;

    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    // Not retained.
    WebViewDelegate *delegate() const;
    void setDelegate(WebViewDelegate *delegate);

    // Shows the HTML at once; `baseURL` resolves relative links.
    void loadHTMLString(const QString &html, const QUrl &baseURL = QUrl());
    // Fetches an http or https page; any other scheme fails at once.
    void loadRequest(const QUrl &url);
    void stopLoading();
    void reloadPage();

    bool isLoading() const { return !m_reply.isNull(); }
    QUrl currentURL() const { return m_currentURL; }
    QString title() const;

    qint64 maximumBytes() const { return m_maximumBytes; }
    void setMaximumBytes(qint64 bytes) { m_maximumBytes = bytes; }
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int milliseconds) { m_timeoutMs = milliseconds; }

    // Text of the page with scripts and styles taken out.
    static QString withoutScripts(const QString &html);

    QVariant loadResource(int type, const QUrl &name) override;

private:
    void linkActivated(const QUrl &link);
    void finishReply(QNetworkReply *reply);
    void fail(const QString &error);
    void showPage(const QString &html, const QUrl &url);

    WeakDelegate<WebViewDelegate> m_delegate;
    QPointer<QNetworkReply> m_reply;
    QUrl m_currentURL;
    QString m_currentHTML;
    qint64 m_maximumBytes = defaultMaximumBytes;
    int m_timeoutMs = defaultTimeoutMs;
};
