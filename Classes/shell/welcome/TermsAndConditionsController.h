#pragma once

#include "Classes/shell/screens/KolvoController.h"

#include "platform/ui/media/WebView.h"
#include "platform/ui/styles/StyledButton.h"

#include <QPointer>

// The terms-of-use screen: the terms text in the rounded container and one button to agree.
// The application delegate lets it close only once `accepted` is set. Main thread only.
class TermsAndConditionsController : public KolvoController
{
    Q_OBJECT

public:
    explicit TermsAndConditionsController(QObject *parent = nullptr);

    bool accepted() const { return m_accepted; }
    void setAccepted(bool accepted) { m_accepted = accepted; }

    // Agrees, stores the agreement and closes on the next turn of the main loop.
    void onOkButton();
    void onQuitButton();

    WebView *webView() const { return m_webView; }
    StyledButton *okButton() const { return m_okButton; }

    void skinDidChange() override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    bool m_accepted = false;
    QPointer<WebView> m_webView;
    QPointer<StyledButton> m_okButton;
};
