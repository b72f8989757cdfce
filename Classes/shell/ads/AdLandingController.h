#pragma once

#include "Classes/shell/screens/WebController.h"

#include <QUrl>

class NavigationController;

// A banner's landing page: the application's web screen with a Done button, shown modally in a
// navigation controller of its own. Done asks whoever opened it to close it (doneTapped()).
class AdLandingController : public WebController
{
    Q_OBJECT

public:
    explicit AdLandingController(const QUrl &landingUrl, QObject *parent = nullptr);

    // The page in its navigation controller, ready to present.
    static NavigationController *inNavigation(AdLandingController *landing);

    BarButtonItem *doneButton() const { return m_doneButton; }

    // Whether a banner's landing address may be opened: https with a host, or plain http to this
    // machine while SSL is off (the local service without TLS).
    static bool isOpenableLandingUrl(const QUrl &url);

Q_SIGNALS:
    void doneTapped();

private:
    BarButtonItem *m_doneButton = nullptr;
};
