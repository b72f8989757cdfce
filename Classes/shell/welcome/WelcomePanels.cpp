// The welcome screen's panels: built once when the view loads, switched by showContainer().

#include "WelcomeViewController.h"

#include "Classes/shell/screens/UIUnderlinedButton.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/text/KolvoAdditions.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/media/WebView.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StyleSheet.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/styles/StyledView.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/text/TextField.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// Fills the pattern's placeholder with the client name as Settings has it at the call; texts built
// in loadView() keep that name until something sets them again.
QString withClientName(const QString &pattern)
{
    return Localizer::format(pattern, {Settings::sharedInstance().clientName()});
}

QLabel *textView(QWidget *parent, const QRect &frame, int fontSize, const QString &text,
                 Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignTop)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(frame);
    // Layout points are pixels, as everywhere on our screens.
    label->setFont(SystemFont::systemFont(fontSize));
    label->setWordWrap(true);
    label->setAlignment(alignment);
    // QLabel guesses the format by default, so a translated text or client name with a tag in it
    // would be shown as rich text without this.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(u"color: white; background: transparent;"_s);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

StyledButton *button(QWidget *parent, const QRect &frame, const QString &selector,
                     const QString &title)
{
    auto *b = new StyledButton(parent);
    b->setGeometry(frame);
    b->setStylesWithSelector(selector);
    b->setTitleForState(title, ControlState::Normal);
    return b;
}

// `width` is the container's width, not the button's. For 300 the button made with row() is 280
// wide and the spinner covers 240 to 260 inside it, 20 pixels from its right edge. It starts at
// rest; onForgotPasswordButton() runs it and forgotPasswordComplete() stops it.
ActivityIndicatorView *buttonSpinner(StyledButton *owner, int width)
{
    auto *spinner = new ActivityIndicatorView(owner);
    spinner->setGeometry(width - 60, 10, 20, 20);
    spinner->stopAnimating();
    return spinner;
}

// The delegate handles the Done key through textFieldShouldReturn(); edits reach the screen
// separately, by the editingChanged connections in loadView().
TextField *makeTextField(QWidget *parent, const QRect &frame, TextFieldDelegate *delegate)
{
    auto *f = new TextField(parent);
    f->setGeometry(frame);
    f->setDelegate(delegate);
    f->setReturnKeyType(TextInputTraits::ReturnKeyType::Done);
    return f;
}

// A page to look at: links are not opened and mouse events go to the panel behind, so whatever the
// user is to do needs a button beside the page.
WebView *pageView(QWidget *parent, const QRect &frame)
{
    auto *page = new WebView(parent);
    page->setGeometry(frame);
    page->setStyleSheet(u"background: transparent; border: none;"_s);
    page->setOpenLinks(false);
    page->setAttribute(Qt::WA_TransparentForMouseEvents);
    return page;
}

} // namespace

// A full-width line of the layout with 10 pixels free on either side: in a container 300 wide it
// runs from 10 to 290.
QRect WelcomeViewController::row(int y, int height) const
{
    return QRect(10, y, containerRect().width() - 20, height);
}

// The base class's rounded container doubles as the progress panel; the other panels are made by
// panelView() as children of view().
QWidget *WelcomeViewController::progressPanel() const
{
    return roundedContainer();
}

// Maps the modal screens, builds the panels hidden and connects the fields last. The order
// matters: textDidChange() uses controls from the paired and the sign-in panel, so no edit may
// arrive before both exist.
void WelcomeViewController::loadView()
{
    KolvoController::loadView();
    {
        URLMap &map = Navigator::sharedInstance().urlMap();
        // One lock covers both entries, so another thread that takes it finds either none or both
        // of them.
        std::lock_guard guard(map.lock());
        map.fromModalViewController(this, u"tt://signUpMain"_s, u"SignUpMainController2"_s);
        map.fromModalViewController(this, u"tt://reacceptTandC"_s, u"ReacceptTandCController"_s);
        // Tells the destructor that there are entries to remove; a screen destroyed before its
        // view loads has none.
        m_viewPatternsMapped = true;
    }
    buildProgressPanel();
    buildErrorPanels();
    buildNotPairedContainer();
    buildPairedContainer();
    buildUseExistingAccountContainer();
    for (QWidget *panel : std::initializer_list<QWidget *>{m_notPaired, m_paired, m_signIn,
                                                           m_errorPanel, m_welcomePagePanel}) {
        // Leaves the progress panel as the one visible at first; showContainer() fades the others
        // in when their step comes.
        panel->raise();
        Animation::setAlpha(panel, 0);
    }
    const auto changed = [this](TextField *source) {
        textDidChange(source);
    };
    for (TextField *f : {m_signInNumber.data(), m_signInPassword.data(), m_pairedPassword.data()})
        connect(f, &TextField::editingChanged, this, [f, changed] { changed(f); });
    skinDidChange();
}

void WelcomeViewController::skinDidChange()
{
    if (!backgroundView())
        return;
    if (auto sheet = std::dynamic_pointer_cast<GlobalStyleSheet>(StyleSheet::globalStyleSheet()))
        backgroundView()->setImage(sheet->welcomeViewControllerBackgroundImage());
}

// Cross-fades to the panel. Every other panel is faded out, not just the previous one, so that a
// switch made while an earlier fade is still running does not leave two of them up. A null panel
// changes nothing.
void WelcomeViewController::showContainer(QWidget *panel)
{
    if (!panel)
        return;
    m_currentPanel = panel;
    // Taken anew, since the container's rectangle may differ from the one the panel was built
    // with.
    panel->setGeometry(containerRect());
    for (QWidget *other : std::initializer_list<QWidget *>{
             progressPanel(), m_notPaired, m_paired, m_signIn, m_errorPanel, m_welcomePagePanel}) {
        if (other && other != panel)
            Animation::fade(other, 0, 0.5);
    }
    Animation::fade(panel, 1, 0.5);
}

void WelcomeViewController::buildProgressPanel()
{
    StyledView *container = roundedContainer();
    const int width = containerRect().width();
    m_activitySpinner = new ActivityIndicatorView(container);
    m_activitySpinner->setGeometry((width - 37) / 2, 20, 37, 37);
    m_activitySpinner->setColor(Qt::white);
    m_activitySpinner->startAnimating();
    m_activityLabel = textView(container, row(50, 40), 14,
                               withClientName(Localizer::localizedString(u"Welcome to Zarnik"_s)));
    m_activityLabel->setStyleSheet(u"color: rgb(122,193,66); background: transparent;"_s);
    m_activityLabel->setAlignment(Qt::AlignCenter);
}

// Qt's own fill is off, so that where the style chain paints nothing the view behind shows
// through.
static StyledView *panelView(QWidget *parent, const std::shared_ptr<Style> &style,
                             const QRect &frame)
{
    auto *panel = new StyledView(parent);
    panel->setStyleChain(style);
    panel->setGeometry(frame);
    panel->setAutoFillBackground(false);
    return panel;
}

// The four buttons of the error panel share one rectangle, and displayError() chooses which of
// them show. Later siblings lie above earlier ones in Qt, so the order of creation is also the
// order of precedence: with push off while waiting for a number, TAP WHEN DONE and the log-in
// button are both visible, and the user sees and hits the log-in button.
void WelcomeViewController::buildErrorPanels()
{
    const QRect frame = containerRect();
    const int w = frame.width();
    const int h = frame.height();
    m_errorPanel = panelView(view(), containerStyle(), frame);
    m_errorPage = pageView(m_errorPanel, QRect(5, 5, w - 10, h - 105));
    const QRect buttons = row(h - 50, 40);
    m_tryAgain = button(m_errorPanel, buttons, u"primaryButton:"_s,
                        Localizer::localizedString(u"TRY AGAIN"_s));
    m_tapWhenDone = button(m_errorPanel, buttons, u"primaryButton:"_s,
                           Localizer::localizedString(u"TAP WHEN DONE"_s));
    m_update =
        button(m_errorPanel, buttons, u"primaryButton:"_s, Localizer::localizedString(u"UPDATE"_s));
    // Upper-cased after the name is filled in, so the client name is in capitals too.
    m_logIn = button(m_errorPanel, buttons, u"primaryButton:"_s,
                     withClientName(Localizer::localizedString(u"Log In"_s)).toUpper());
    // Until displayError() decides, TRY AGAIN is the one that shows.
    for (StyledButton *b : {m_tapWhenDone.data(), m_update.data(), m_logIn.data()})
        b->setVisible(false);
    connect(m_tryAgain, &QAbstractButton::clicked, this, &WelcomeViewController::onTryAgain);
    // Both buttons restart the steps; the captions differ because TAP WHEN DONE appears while push
    // is off and the user has to change that first.
    connect(m_tapWhenDone, &QAbstractButton::clicked, this, &WelcomeViewController::onTryAgain);
    connect(m_update, &QAbstractButton::clicked, this, &WelcomeViewController::onUpdate);
    connect(m_logIn, &QAbstractButton::clicked, this, &WelcomeViewController::onLogIn);

    // A separate panel, because its page loads an address from the registration reply, while the
    // error page shows HTML made here.
    m_welcomePagePanel = panelView(view(), containerStyle(), frame);
    m_welcomePage = pageView(m_welcomePagePanel, QRect(5, 5, w - 10, h - 60));
    m_welcomePageOk = button(m_welcomePagePanel, row(h - 50, 40), u"primaryButton:"_s,
                             Localizer::localizedString(u"OK"_s));
    connect(m_welcomePageOk, &QAbstractButton::clicked, this,
            &WelcomeViewController::onWelcomePageOk);
}

// The tablet layout has larger text and more room above the buttons: the join button lies at 806
// there and at 326 on a phone, with the underlined button 55 pixels further down, which is the
// join button's 40 plus a gap of 15.
void WelcomeViewController::buildNotPairedContainer()
{
    const bool pad = Device::current().isPad();
    m_notPaired = panelView(view(), containerStyle(), containerRect());
    textView(m_notPaired, row(10, 36), 24,
             withClientName(Localizer::localizedString(u"Welcome to Zarnik"_s)));
    textView(m_notPaired, row(51, 60), 14,
             KolvoAdditions::stringByReplacingiDevice(
                 withClientName(Localizer::localizedString(u"new_user_intro"_s))));
    textView(m_notPaired, row(pad ? 171 : 111, pad ? 300 : 220), pad ? 18 : 14,
             KolvoAdditions::stringByReplacingiDevice(
                 withClientName(Localizer::localizedString(u"no_facebook"_s))));
    const int joinY = pad ? 806 : 326;
    m_joinNow = button(m_notPaired, row(joinY, 40), u"signUpButton:"_s,
                       withClientName(Localizer::localizedString(u"Join Now"_s)).toUpper());
    auto *already = new UIUnderlinedButton(m_notPaired);
    already->setGeometry(row(joinY + 55, 40));
    already->setText(Localizer::localizedString(u"I Already Have One"_s));
    // The button draws its title in its own title colour, not the palette's: the style sheet's
    // orange reads on the dark panel where the default link blue does not.
    if (auto sheet = StyleSheet::globalStyleSheet())
        already->setTitleColor(sheet->tableErrorTextColor());
    m_alreadyHaveOne = already;
    connect(m_joinNow, &QAbstractButton::clicked, this, &WelcomeViewController::onJoinNow);
    connect(already, &QAbstractButton::clicked, this, &WelcomeViewController::onLogIn);
}

// Built even without a previous number, since the token reply may name one later. The header is
// then empty, as the formatter returns short texts unchanged, until getAuthTokenComplete() fills
// it in.
void WelcomeViewController::buildPairedContainer()
{
    const int w = containerRect().width();
    const QString previous = Settings::sharedInstance().prevTeravoxPhoneNumber();
    m_paired = panelView(view(), containerStyle(), containerRect());
    m_pairedHeader =
        textView(m_paired, row(10, 36), 24, KolvoAdditions::stringAsFormattedPhoneNumber(previous));
    m_pairedExplanation = textView(m_paired, row(51, 110), 14,
                                   KolvoAdditions::stringByReplacingiDevice(withClientName(
                                       Localizer::localizedString(u"has_existing_number"_s))),
                                   Qt::AlignLeft | Qt::AlignTop);
    m_pairedPassword = makeTextField(m_paired, row(166, 30), this);
    m_pairedPassword->setSecureTextEntry(true);
    // A password has to reach the server as typed, without capitals or corrections added by the
    // keyboard.
    m_pairedPassword->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::None);
    m_pairedPassword->setAutocorrectionType(TextInputTraits::AutocorrectionType::No);
    m_pairedPassword->setPlaceholder(Localizer::localizedString(u"password"_s));
    m_continue = button(m_paired, row(201, 40), u"primaryButton:"_s,
                        Localizer::localizedString(u"CONTINUE"_s));
    // textDidChange() enables it once the password is more than white space.
    m_continue->setEnabled(false);
    m_pairedForgot = button(m_paired, row(251, 40), u"secondaryButton:"_s,
                            Localizer::localizedString(u"FORGOT PASSWORD"_s));
    m_pairedForgotSpinner = buttonSpinner(m_pairedForgot, w);
    connect(m_continue, &QAbstractButton::clicked, this, &WelcomeViewController::onContinue);
    connect(m_pairedForgot, &QAbstractButton::clicked, this,
            &WelcomeViewController::onForgotPasswordButton);
}

void WelcomeViewController::buildUseExistingAccountContainer()
{
    const int w = containerRect().width();
    const QString previous = Settings::sharedInstance().prevTeravoxPhoneNumber();
    m_signIn = panelView(view(), containerStyle(), containerRect());
    textView(m_signIn, row(10, 32), 24, Localizer::localizedString(u"Welcome Back!"_s));
    textView(m_signIn, row(47, 48), 12,
             withClientName(Localizer::localizedString(u"Enter Number and Password"_s)));
    m_signInNumber = makeTextField(m_signIn, row(120, 30), this);
    m_signInNumber->setKeyboardType(TextInputTraits::KeyboardType::PhonePad);
    if (!previous.isEmpty()) {
        // The number is both text and placeholder, so it stays visible as a hint when the user
        // clears the field.
        m_signInNumber->setPlaceholder(previous);
        m_signInNumber->setText(previous);
    } else {
        m_signInNumber->setPlaceholder(
            withClientName(Localizer::localizedString(u"Enter Your Number"_s)));
    }
    m_signInPassword = makeTextField(m_signIn, row(155, 30), this);
    m_signInPassword->setSecureTextEntry(true);
    m_signInPassword->setPlaceholder(Localizer::localizedString(u"Enter Password"_s));
    m_signInOk =
        button(m_signIn, row(190, 40), u"primaryButton:"_s, Localizer::localizedString(u"OK"_s));
    m_signInOk->setEnabled(false);
    m_signInForgot = button(m_signIn, row(260, 40), u"secondaryButton:"_s,
                            Localizer::localizedString(u"FORGOT PASSWORD"_s));
    // The token reply or an edit of the fields can enable it, once the number has at least 10
    // characters.
    m_signInForgot->setEnabled(false);
    m_signInForgotSpinner = buttonSpinner(m_signInForgot, w);
    m_signInBack = button(m_signIn, row(305, 40), u"secondaryButton:"_s,
                          Localizer::localizedString(u"BACK"_s));
    connect(m_signInOk, &QAbstractButton::clicked, this, &WelcomeViewController::onSignInOk);
    connect(m_signInForgot, &QAbstractButton::clicked, this,
            &WelcomeViewController::onForgotPasswordButton);
    connect(m_signInBack, &QAbstractButton::clicked, this, &WelcomeViewController::onSignInBack);
}
