/*
 * Shows the terms, with the client's name filled in, above a button to agree. loadView() builds
 * the page and the button inside the rounded container. The button's handler records the agreement
 * here and in Settings before it closes the screen, since closing depends on the flag.
 */
#include "TermsAndConditionsController.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"

#include "platform/foundation/Localizer.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/media/WebView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/styles/StyleSheet.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/styles/StyledView.h"

using namespace Qt::StringLiterals;

TermsAndConditionsController::TermsAndConditionsController(QObject *parent)
    : KolvoController(parent)
{}

void TermsAndConditionsController::loadView()
{
    KolvoController::loadView();
    StyledView *container = roundedContainer();
    const QRect bounds(QPoint(0, 0), containerRect().size());
    m_webView = new WebView(container);
    // With a height of 400 the page spans 10 to 340 and the button 350 to 390, which leaves 10
    // pixels above and below the button.
    m_webView->setGeometry(10, 10, bounds.width() - 20, bounds.height() - 70);
    m_webView->setStyleSheet(u"background: transparent; border: none;"_s);
    m_webView->setOpenLinks(false);
    const QString client = Settings::sharedInstance().clientName();
    m_webView->loadHTMLString(
        Localizer::localizedFormat(u"terms_and_conditions"_s, {client, client}));

    m_okButton = new StyledButton(container);
    m_okButton->setStylesWithSelector(u"primaryButton:"_s);
    m_okButton->setTitleForState(Localizer::localizedString(u"agree and continue"_s),
                                 ControlState::Normal);
    m_okButton->setGeometry(10, containerRect().height() - 50, 280, 40);
    connect(m_okButton, &QAbstractButton::clicked, this, &TermsAndConditionsController::onOkButton);
    skinDidChange();
}

void TermsAndConditionsController::viewWillAppear(bool animated)
{
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    KolvoController::viewWillAppear(animated);
}

void TermsAndConditionsController::skinDidChange()
{
    // Without a background view there is nothing to paint; loadView() calls this again at its end.
    if (!backgroundView())
        return;
    if (auto sheet = std::dynamic_pointer_cast<GlobalStyleSheet>(StyleSheet::globalStyleSheet()))
        backgroundView()->setImage(sheet->termsAndConditionsControllerBackgroundImage());
}

void TermsAndConditionsController::onOkButton()
{
    m_accepted = true;
    Settings::sharedInstance().setTAndCAccepted(true);
    // The click handler returns before the screen closes; the guarded pointer covers a screen
    // destroyed in between.
    QPointer<TermsAndConditionsController> self(this);
    Scheduler::shared().performAfterDelay(0, this, [self] {
        if (self)
            self->dismiss();
    });
}

void TermsAndConditionsController::onQuitButton()
{
    // Withdraws the agreement in both places and, unlike onOkButton(), closes at once.
    m_accepted = false;
    Settings::sharedInstance().setTAndCAccepted(false);
    dismiss();
}
