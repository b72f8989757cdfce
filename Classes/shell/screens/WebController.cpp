/*
 * The address and the web view can arrive in either order: openURL() stores the address and loads
 * it at once if the view exists, while loadView() makes the view and loads an address stored
 * earlier. Links followed on the page come back through the delegate callback, which accepts or
 * diverts them by the same isWebURL() test.
 */
#include "WebController.h"

#include "platform/foundation/Device.h"
#include "platform/ui/media/WebView.h"
#include "platform/ui/navigation/Navigator.h"

#include <QDebug>

WebController::WebController(QObject *parent) : ViewController(parent)
{}

WebController *WebController::withURL(const QString &url, const QVariantMap &)
{
    auto *controller = new WebController;
    // The answer is not passed on: the caller gets a controller even for a refused URL.
    controller->openURL(QUrl(url));
    return controller;
}

bool WebController::isWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool WebController::openURL(const QUrl &url)
{
    if (!isWebURL(url)) {
        qWarning() << "WebController: refused to open" << url.toString();
        return false;
    }
    m_URL = url;
    if (m_webView)
        m_webView->loadRequest(url);
    return true;
}

WebView *WebController::webView()
{
    // Asking for the view runs loadView() when there is none yet, and that sets m_webView.
    view();
    return m_webView;
}

void WebController::loadView()
{
    auto *page = new WebView;
    // Set before the load below, so that the callbacks of the first page reach this controller
    // too.
    page->setDelegate(this);
    m_webView = page;
    setView(page);
    if (m_URL.isValid())
        page->loadRequest(m_URL);
}

bool WebController::persistView(QVariantMap &state)
{
    Q_UNUSED(state)
    return false;
}

bool WebController::shouldAutorotateToInterfaceOrientation(Orientation orientation)
{
    return Device::current().isPad() || orientation != Orientation::PortraitUpsideDown;
}

bool WebController::webViewShouldStartLoadWithRequest(WebView *webView, const QUrl &url,
                                                      NavigationType navigationType)
{
    Q_UNUSED(webView)
    Q_UNUSED(navigationType)
    if (isWebURL(url)) {
        // Keeps the stored address current, so a view made again loads the latest page instead of
        // the first.
        m_URL = url;
        return true;
    }
    // Another kind of link may still name a screen of the program.
    URLAction action;
    action.fromOutside = true;
    Navigator::sharedInstance().openURL(url.toString(), action);
    return false;
}

void WebController::webViewDidFinishLoad(WebView *webView)
{
    const QString pageTitle = webView->title();
    if (!pageTitle.isEmpty())
        setTitle(pageTitle);
}
