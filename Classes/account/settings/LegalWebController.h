#pragma once

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/media/WebView.h"
#include "platform/ui/media/WebViewDelegate.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/ViewController.h"

#include <QPointer>
#include <QUrl>

// One legal page in a web view: type 0 the terms of use, type 1 the privacy policy (on the
// configured web site); any other type leaves the screen without a page. The page loads once,
// when the view is made. While it loads the title reads "Loading..." with a spinner at the
// right of the bar; after it, loaded or not, the title is the page's own (empty for a failure).
// Links on the page load here only when they stay on the page's site over https; nothing on the
// page reaches the navigator.
class LegalWebController : public ViewController, public WebViewDelegate
{
    Q_OBJECT

public:
    explicit LegalWebController(int type, QObject *parent = nullptr);
    // The screen for the URL's last component: "0" or "1"; anything else gives no page.
    static LegalWebController *initWithType(const QString &type, const QVariantMap &query = {});
    // The page of a type; empty for an unknown type.
    static QUrl pageForType(int type);

    QUrl pageURL() const { return m_url; }
    WebView *webView();
    BarButtonItem *activityItem() const { return m_activityItem; }

    bool persistView(QVariantMap &state) override;

    // WebViewDelegate
    bool webViewShouldStartLoadWithRequest(WebView *webView, const QUrl &url,
                                           NavigationType navigationType) override;
    void webViewDidStartLoad(WebView *webView) override;
    void webViewDidFinishLoad(WebView *webView) override;
    void webViewDidFailLoadWithError(WebView *webView, const QString &error) override;

protected:
    void loadView() override;

private:
    void endLoad();

    QUrl m_url;
    QPointer<WebView> m_webView;
    QPointer<BarButtonItem> m_activityItem;
    QPointer<ActivityIndicatorView> m_spinner;
};
