#pragma once

#include "platform/ui/app/DelegateLifetime.h"

#include <QString>
#include <QUrl>

class WebView;

// What a web view asks and tells its owner. Every operation is optional.
class WebViewDelegate : public DelegateLifetime
{
public:
    enum class NavigationType { LinkClicked, Other };

    // Asked for every link the user taps; the view loads it only when the answer is true and
    // it is http or https. Owners that route links elsewhere do so here and answer false.
    virtual bool webViewShouldStartLoadWithRequest(WebView *webView, const QUrl &url,
                                                   NavigationType navigationType)
    {
        Q_UNUSED(webView)
        Q_UNUSED(url)
        Q_UNUSED(navigationType)
        return false;
    }
    virtual void webViewDidStartLoad(WebView *webView) { Q_UNUSED(webView) }
    virtual void webViewDidFinishLoad(WebView *webView) { Q_UNUSED(webView) }
    virtual void webViewDidFailLoadWithError(WebView *webView, const QString &error)
    {
        Q_UNUSED(webView)
        Q_UNUSED(error)
    }
};
