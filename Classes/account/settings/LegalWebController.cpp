/*
 * Turns a type number into a page address once, in the constructor, and loads that address when
 * the view is built. The web view then reports back through the delegate methods: each request is
 * checked against the first page's site, a start shows the spinner, and both endings meet in
 * endLoad.
 */
#include "LegalWebController.h"

#include "SettingsPages.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/media/WebView.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationItem.h"

using namespace Qt::StringLiterals;

LegalWebController::LegalWebController(int type, QObject *parent)
    : ViewController(parent), m_url(pageForType(type))
{}

// Compares the text exactly, so "01" or an empty type becomes -1, for which pageForType gives an
// empty URL.
LegalWebController *LegalWebController::initWithType(const QString &type, const QVariantMap &)
{
    if (type == u"0"_s)
        return new LegalWebController(0);
    if (type == u"1"_s)
        return new LegalWebController(1);
    return new LegalWebController(-1);
}

QUrl LegalWebController::pageForType(int type)
{
    switch (type) {
    case 0:
        return SettingsPages::termsPage();
    case 1:
        return SettingsPages::privacyPage();
    default:
        return {};
    }
}

WebView *LegalWebController::webView()
{
    // Asking for the view runs loadView if needed, which sets m_webView.
    view();
    return m_webView;
}

bool LegalWebController::persistView(QVariantMap &state)
{
    Q_UNUSED(state)
    return false;
}

void LegalWebController::loadView()
{
    m_spinner = new ActivityIndicatorView;
    m_spinner->setColor(Qt::white);
    m_spinner->startAnimating();
    m_activityItem = new BarButtonItem(m_spinner, this);
    auto *page = new WebView;
    // The delegate is set before loadRequest so that the first load is checked and reported too.
    page->setDelegate(this);
    m_webView = page;
    setView(page);
    if (m_url.isValid())
        page->loadRequest(m_url);
}

// A port that is not written reads as -1, so a link that spells out :443 does not match a page
// address without a port.
bool LegalWebController::webViewShouldStartLoadWithRequest(WebView *webView, const QUrl &url,
                                                           NavigationType navigationType)
{
    Q_UNUSED(webView)
    Q_UNUSED(navigationType)
    return SettingsPages::isAllowedPage(url) && url.host() == m_url.host() &&
           url.port() == m_url.port();
}

void LegalWebController::webViewDidStartLoad(WebView *webView)
{
    Q_UNUSED(webView)
    setTitle(Localizer::localizedString(u"Loading..."_s));
    if (!navigationItem()->rightBarButtonItem())
        navigationItem()->setRightBarButtonItem(m_activityItem);
}

void LegalWebController::webViewDidFinishLoad(WebView *webView)
{
    Q_UNUSED(webView)
    endLoad();
}

void LegalWebController::webViewDidFailLoadWithError(WebView *webView, const QString &error)
{
    Q_UNUSED(webView)
    Q_UNUSED(error)
    endLoad();
}

void LegalWebController::endLoad()
{
    setTitle(m_webView ? m_webView->title() : QString());
    // Clears only the spinner's own item; another button found there by webViewDidStartLoad was
    // left in place and stays.
    if (navigationItem()->rightBarButtonItem() == m_activityItem)
        navigationItem()->setRightBarButtonItem(nullptr);
}
