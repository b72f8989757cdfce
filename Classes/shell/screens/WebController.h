#pragma once

#include "platform/ui/media/WebViewDelegate.h"
#include "platform/ui/navigation/ViewController.h"

#include <QPointer>
#include <QUrl>

class WebView;

// The web page screen that the navigation map opens for every URL no other pattern takes (a web
// link tapped in a message). It shows http and https pages only; any other URL is refused and
// the screen stays empty. Links on the page load in the same screen when they are http or https;
// others go to the navigator as URLs from outside the program. Never restored after a relaunch.
class WebController : public ViewController, public WebViewDelegate
{
    Q_OBJECT

public:
    explicit WebController(QObject *parent = nullptr);

    // The screen for a URL the navigator opened with it ("*" hands over the whole URL).
    static WebController *withURL(const QString &url, const QVariantMap &query = {});

    // Loads the page (now, or when the view is made); answers false, and loads nothing, for a
    // URL that is not http or https.
    bool openURL(const QUrl &url);
    QUrl URL() const { return m_URL; }
    WebView *webView();

    bool persistView(QVariantMap &state) override;
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override;

    // WebViewDelegate
    bool webViewShouldStartLoadWithRequest(WebView *webView, const QUrl &url,
                                           NavigationType navigationType) override;
    void webViewDidFinishLoad(WebView *webView) override;

    static bool isWebURL(const QUrl &url);

protected:
    void loadView() override;

private:
    QPointer<WebView> m_webView;
    QUrl m_URL;
};
