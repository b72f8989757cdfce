/*
 * Takes a device through token, settings and registration. evaluateWelcomeState() derives the next
 * step from Settings and m_existingAccount, and executeWelcomeStep() runs it; the token and
 * settings replies store their results and evaluate again, while a registration ends by closing or
 * showing the welcome page. The token comes in two halves, a public token in the reply and the
 * auth token by push, in either order; m_awaitingAuthReply, m_publicAuthToken, m_authFailed and
 * m_earlyToken track that round. Failures lead to displayError(), whose TRY AGAIN calls startUp().
 */
#include "WelcomeViewController.h"

#include "Classes/shell/errors/KolvoError.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/DataLogger.h"
#include "Classes/shell/sync/SettingsInitializer.h"
#include "Classes/shell/sync/UserDataInitializer.h"
#include "Classes/shell/sync/UserDataText.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "Classes/shell/welcome/WelcomeHooks.h"

#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Scheduler.h"
#include "platform/net/NetworkError.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/Keyboard.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/media/WebView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/text/TextField.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

const QString WelcomeViewController::kGetAuthTokenMethod = u"get_auth_token"_s;
const QString WelcomeViewController::kInitializeSettingsMethod = u"initialize_settings"_s;
const QString WelcomeViewController::kRegisterDeviceMethod = u"register_device"_s;
const QString WelcomeViewController::kForgotPasswordMethod = u"forgot_password"_s;

namespace {

// Names for the delayed calls, so that one kind can be cancelled while the other keeps running.
const QString kTimeoutName = u"authTokenRequestTimedOut"_s;
const QString kSettingsRetryName = u"initializeSettingsRetry"_s;

QString messageWithClientName(const QString &pattern)
{
    return Localizer::format(pattern, {Settings::sharedInstance().clientName()});
}

QString withClientNameReplacingDevice(const QString &pattern)
{
    return KolvoAdditions::stringByReplacingiDevice(messageWithClientName(pattern));
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

bool WelcomeViewController::pushTypesEnabled()
{
    return WelcomeHooks::current()->remoteNotificationsEnabled();
}

WelcomeViewController::WelcomeViewController(QObject *parent) : KolvoController(parent)
{}

WelcomeViewController::~WelcomeViewController()
{
    // The time-out and every reply in flight die with the screen.
    Scheduler::shared().cancelPreviousPerformRequests(this);
    m_requests.cancelAll();
    // Undoes the mapping made in loadView(), under the same lock, before the object those entries
    // name is gone.
    if (m_viewPatternsMapped) {
        URLMap &map = Navigator::sharedInstance().urlMap();
        std::lock_guard guard(map.lock());
        map.removeURL(this, u"tt://signUpMain"_s);
        map.removeURL(this, u"tt://reacceptTandC"_s);
    }
}

void WelcomeViewController::viewWillAppear(bool animated)
{
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    KolvoController::viewWillAppear(animated);
}

void WelcomeViewController::viewDidAppear(bool animated)
{
    KolvoController::viewDidAppear(animated);
    // Runs at each appearance, so what a modal screen has changed in Settings meanwhile decides
    // the next step.
    startUp();
}

// Starts from the stored state, not from the step that failed: a retry after displayError() has
// cleared the token begins at step 2.
void WelcomeViewController::startUp()
{
    // A start (TRY AGAIN among them) begins a new round of settings attempts.
    Scheduler::shared().cancelPreviousPerformRequests(this, kSettingsRetryName);
    m_settingsFailures = 0;
    showContainer(progressPanel());
    executeWelcomeStep(evaluateWelcomeState());
}

// Picks the next step; the first condition that holds wins. Without a token nothing else counts
// (2). Then come due settings (3), a wanted new number (4), a sign-in to send (5), terms still to
// be agreed for a number (8), a previous number to pair again (6), nothing left to do (0) and a
// device without a number (7). A device with a token and settled settings but nothing else stored
// gets 7; add a previous number and it gets 6.
int WelcomeViewController::evaluateWelcomeState() const
{
    const Settings &settings = Settings::sharedInstance();
    if (settings.teravoxAuthToken().isEmpty())
        return 2;
    if (settings.needInitializeSettingsRequest())
        return 3;
    if (settings.waitingForNumber() || settings.newAccountRequested())
        return 4;
    if (m_existingAccount)
        return 5;
    if (!settings.teravoxPhoneNumber().isEmpty() && !settings.tAndCAccepted())
        return 8;
    if (!settings.prevTeravoxPhoneNumber().isEmpty())
        return 6;
    if (!settings.teravoxPhoneNumber().isEmpty())
        return 0;
    return 7;
}

bool WelcomeViewController::executeWelcomeStep(int state)
{
    Settings &settings = Settings::sharedInstance();
    switch (state) {
    case 2:
        // The number goes with the token, so that registrationParameters() does not send the old
        // one and step 8 or 0 is not reached on the strength of it.
        settings.setTeravoxAuthToken(QString());
        settings.setTeravoxPhoneNumber(QString());
        getAuthToken();
        break;
    case 3:
        initializeSettings();
        break;
    case 4:
        // Null number and password, as opposed to empty ones, keep the arguments out of the
        // request; a stored number, if there is one, still goes in.
        registerDeviceWithUsername(QString(), QString(), settings.email());
        break;
    case 5:
        // Reset first, so the next evaluation does not send the sign-in again. This step repeats a
        // sign-in whose token was cleared by an error, with what is still in the fields.
        m_existingAccount = false;
        registerDeviceWithUsername(m_signInNumber ? m_signInNumber->text() : QString(),
                                   m_signInPassword ? m_signInPassword->text() : QString(),
                                   QString());
        break;
    case 6:
        showContainer(m_paired);
        break;
    case 7:
        showContainer(m_notPaired);
        break;
    case 8:
        reacceptTandC();
        break;
    default:
        dismissLater();
        break;
    }
    return true;
}

// Closes on a later turn of the main loop. registerDeviceComplete() relies on this, as it goes on
// storing values from the reply after the call. The guarded pointer covers a screen destroyed
// before the post runs.
void WelcomeViewController::dismissLater()
{
    QPointer<WelcomeViewController> self(this);
    MainThread::post([self] {
        if (self)
            self->dismiss();
    });
}

void WelcomeViewController::setActivityText(const QString &text)
{
    if (m_activityLabel)
        m_activityLabel->setText(text);
}

// m_requests takes over the request, and the destructor cancels what is still in flight there, so
// no reply reaches a destroyed screen.
void WelcomeViewController::send(const QString &method,
                                 const QList<std::pair<QString, QString>> &parameters)
{
    auto request = ApiRequest::apiRequestWithMethodName(method, this);
    for (const auto &[name, value] : parameters)
        request->parameters().insert(name, value);
    m_requests.send(std::move(request));
}

// Token road.

void WelcomeViewController::getAuthToken()
{
    setActivityText(Localizer::localizedString(u"Authorizing"_s));
    // The round's state is reset before the request goes out, so that a reply or push is judged
    // against this round and not against an earlier public token or failure.
    m_authFailed = false;
    m_earlyToken.reset();
    m_publicAuthToken.clear();
    m_awaitingAuthReply = true;
    QList<std::pair<QString, QString>> parameters;
    const QString pushToken = Settings::sharedInstance().encodedPushNotificationToken();
    if (!pushToken.isEmpty())
        parameters.append({u"push_notification_token"_s, pushToken});
    parameters.append({u"build_type"_s, Settings::sharedInstance().buildType()});
    send(kGetAuthTokenMethod, parameters);
    // Only the latest request's time-out may fire: an older one would refuse the new token.
    Scheduler::shared().cancelPreviousPerformRequests(this, kTimeoutName);
    QPointer<WelcomeViewController> self(this);
    Scheduler::shared().performAfterDelay(kAuthTokenTimeout, this, kTimeoutName, [self] {
        if (self)
            self->authTokenRequestTimedOut();
    });
}

// Takes the public half of the token. The auth token itself comes by push, and didGetAuthToken()
// accepts it when its public token equals the one stored here. Without a response the root is
// empty, which counts as a failure.
void WelcomeViewController::getAuthTokenComplete(ApiRequest *request)
{
    m_awaitingAuthReply = false;
    const XMLResponse *response = request->xmlResponse();
    const QVariantMap root = response ? response->rootObject() : QVariantMap();
    if (ApiRequestError::apiRequestErrorWithApiRequest(request) ||
        !root.contains(u"public_token"_s) ||
        AppXMLResponse::textForKey(root, u"public_token"_s).isEmpty()) {
        m_authFailed = true;
        // A push that came before this reply is ignored now; it ended the wait all the same.
        if (m_earlyToken)
            Scheduler::shared().cancelPreviousPerformRequests(this, kTimeoutName);
        m_earlyToken.reset();
        return;
    }
    Settings &settings = Settings::sharedInstance();
    m_publicAuthToken = AppXMLResponse::textForKey(root, u"public_token"_s);
    const QString forgotUrl = AppXMLResponse::textForKey(root, u"forgot_password_url"_s);
    settings.setForgotPasswordUrl(forgotUrl.isEmpty() ? QString() : forgotUrl);
    const bool hasForgotUrl = !settings.forgotPasswordUrl().isEmpty();
    // The paired panel knows its number, so the reminder address alone decides; the sign-in panel
    // also needs a number in its field. The 10 counts characters, not digits: "555-123456" passes
    // with nine digits.
    if (m_pairedForgot)
        m_pairedForgot->setEnabled(hasForgotUrl);
    if (m_signInForgot && m_signInNumber)
        m_signInForgot->setEnabled(
            hasForgotUrl && KolvoAdditions::isPhoneNumberWithMinLength(m_signInNumber->text(), 10));
    // Has to be stored before an early token is judged below, because accepting one evaluates the
    // state at once, and this number can lead it to step 6 instead of 7.
    m_existingNumber = AppXMLResponse::textForKey(root, u"teravox_phone_number"_s);
    if (!m_existingNumber.isEmpty()) {
        if (m_pairedExplanation)
            m_pairedExplanation->setText(withClientNameReplacingDevice(
                Localizer::localizedString(u"has_existing_number"_s)));
        if (m_pairedHeader)
            m_pairedHeader->setText(KolvoAdditions::stringAsFormattedPhoneNumber(m_existingNumber));
        settings.setPrevTeravoxPhoneNumber(m_existingNumber);
    }
    if (m_earlyToken) {
        // Copied before the reset, which destroys the stored pair. With m_awaitingAuthReply off,
        // didGetAuthToken() now judges the pair instead of keeping it again.
        const auto [token, publicToken] = *m_earlyToken;
        m_earlyToken.reset();
        didGetAuthToken(token, publicToken);
    }
}

void WelcomeViewController::didGetAuthToken(const QString &authToken, const QString &publicToken)
{
    if (m_awaitingAuthReply && m_publicAuthToken.isEmpty() && !m_authFailed) {
        // The push overtook the reply: judge it once the reply names the public token. The
        // time-out stays until then, so that a reply that never comes still ends on the error
        // page.
        m_earlyToken = std::make_pair(authToken, publicToken);
        return;
    }
    // A token push ends the wait whatever becomes of it, an ignored one included: the time-out
    // must not replace the page that shows why it was ignored.
    Scheduler::shared().cancelPreviousPerformRequests(this, kTimeoutName);
    if (m_authFailed)
        return;
    // The empty tests matter: an empty public token would equal an m_publicAuthToken that no reply
    // has filled.
    if (!authToken.isEmpty() && !publicToken.isEmpty() && publicToken == m_publicAuthToken)
        acceptAuthToken(authToken, publicToken);
    else
        refuseAuthToken();
}

// The token is stored and made a default parameter before the next step runs, because that step
// may send a request at once.
void WelcomeViewController::acceptAuthToken(const QString &authToken, const QString &)
{
    Settings::sharedInstance().setTeravoxAuthToken(authToken);
    ApiRequest::setDefaultParameter(u"auth_token"_s, authToken);
    executeWelcomeStep(evaluateWelcomeState());
}

void WelcomeViewController::refuseAuthToken()
{
    // Set first: pushes that come later are then ignored until getAuthToken() starts a new round.
    m_authFailed = true;
    showAuthError();
    DataLogger::dataLogger()->addToQueue();
}

// Does nothing when a token was accepted in the meantime. A push still waiting for the reply is
// dropped, since its public token cannot be checked without it.
void WelcomeViewController::authTokenRequestTimedOut()
{
    if (!Settings::sharedInstance().teravoxAuthToken().isEmpty())
        return;
    m_earlyToken.reset();
    refuseAuthToken();
}

// With push enabled the page has a general message under the default title; with push off the
// title tells the user to enable it, and displayError() offers TAP WHEN DONE.
void WelcomeViewController::showAuthError()
{
    if (pushTypesEnabled())
        displayError(nullptr,
                     messageWithClientName(
                         Localizer::localizedString(u"cant_get_auth_token_push_notification"_s)),
                     QString());
    else
        displayError(
            nullptr,
            withClientNameReplacingDevice(Localizer::localizedString(u"cant_get_auth_token"_s)),
            Localizer::localizedString(u"Enable Push Notifications"_s));
}

// Settings road.

void WelcomeViewController::initializeSettings()
{
    const Settings &settings = Settings::sharedInstance();
    const QString pushToken = settings.encodedPushNotificationToken();
    // The request needs both tokens; while either is empty nothing is sent.
    if (settings.teravoxAuthToken().isEmpty() || pushToken.isEmpty())
        return;
    setActivityText(Localizer::localizedString(u"Initializing Settings"_s));
    send(kInitializeSettingsMethod,
         {{u"push_notification_token"_s, pushToken}, {u"get_dialing_codes"_s, u"1"_s}});
}

void WelcomeViewController::initializeSettingsComplete(ApiRequest *request)
{
    if (ApiRequestError::apiRequestErrorWithApiRequest(request))
        return;
    SettingsInitializer::processResults(request, true);
    // Success is judged by the mark in Settings after processing, not by the reply's content.
    if (!Settings::sharedInstance().needInitializeSettingsRequest()) {
        m_settingsFailures = 0;
        executeWelcomeStep(evaluateWelcomeState());
        return;
    }
    // A reply that settled nothing (an empty body, no XML, a bare document): asking again at
    // once would only repeat it, so each retry waits longer, and after a few the person sees the
    // error page.
    ++m_settingsFailures;
    if (m_settingsFailures >= kSettingsAttempts) {
        m_settingsFailures = 0;
        displayError(nullptr, Localizer::localizedString(u"An unknown error has occurred"_s),
                     QString());
        return;
    }
    // Doubles with each failure: the first waits one kSettingsRetryDelay, the second two, a third
    // would wait four, up to the maximum. kSettingsAttempts has to stay small enough for the shift
    // to fit an int.
    const double delay = std::min(kSettingsRetryDelay * double(1 << (m_settingsFailures - 1)),
                                  kSettingsRetryMaxDelay);
    QPointer<WelcomeViewController> self(this);
    Scheduler::shared().performAfterDelay(delay, this, kSettingsRetryName, [self] {
        if (self)
            self->executeWelcomeStep(self->evaluateWelcomeState());
    });
}

// Registration.

QList<std::pair<QString, QString>>
WelcomeViewController::registrationParameters(const QString &number, const QString &password,
                                              const QString &email) const
{
    // Starts from what is stored and lets the arguments add to it or override it. A null argument
    // means leave out; an empty one that is not null is still sent.
    const Settings &settings = Settings::sharedInstance();
    QList<std::pair<QString, QString>> parameters;
    if (!settings.teravoxPhoneNumber().isEmpty())
        parameters.append({u"teravox_phone_number"_s, settings.teravoxPhoneNumber()});
    parameters.append({u"sound"_s, settings.soundFile()});
    parameters.append({u"play_sounds"_s, QString::number(settings.playSounds() ? 1 : 0)});
    parameters.append({u"build_type"_s, settings.buildType()});
    if (!settings.numberFromCountry().isEmpty())
        parameters.append({u"number_from_country"_s, settings.numberFromCountry()});
    // Every field goes through the one escaping of the profile notation, so no stored or typed
    // value can close its quotes early.
    const auto field = [](const QString &value) {
        return UserDataText::escapeField(value);
    };
    // One arg() call with seven values fills the markers in a single pass. Chained calls would
    // search values already inserted, so a first name containing "%5" would have that part
    // replaced by the last name.
    parameters.append(
        {u"user_data"_s,
         u"{'Birthdate':'%1', 'Gender':'%2', 'InternationalTextingPreference':'%3', "
         u"'FirstName':'%4', 'LastName':'%5', 'Country':'%6', 'Zipcode':'%7'}"_s.arg(
             field(settings.birthdate()), field(settings.gender()),
             field(settings.internationalTextPref()), field(settings.firstName()),
             field(settings.lastName()), field(settings.country()), field(settings.zipcode()))});
    if (!number.isNull()) {
        const QString normalized = WelcomeHooks::current()->normalizedPhoneNumber(number);
        // Keeps the name unique: with number A stored and B typed, the list ends up with B alone.
        parameters.removeIf([](const auto &p) { return p.first == u"teravox_phone_number"_s; });
        parameters.append({u"teravox_phone_number"_s, normalized});
    }
    if (!password.isNull())
        parameters.append({u"password"_s, password});
    if (!email.isNull())
        parameters.append({u"email_address"_s, email});
    return parameters;
}

void WelcomeViewController::registerDeviceWithUsername(const QString &number,
                                                       const QString &password,
                                                       const QString &email)
{
    setActivityText(Localizer::localizedString(u"Registering Device"_s));
    // The password goes only into the request; it is never stored nor logged.
    send(kRegisterDeviceMethod, registrationParameters(number, password, email));
}

void WelcomeViewController::registerDeviceComplete(ApiRequest *request)
{
    // Undoes what onContinue() locked, after an error reply too. Continue stays off because the
    // field is empty again.
    if (m_pairedPassword) {
        m_pairedPassword->setText(QString());
        m_pairedPassword->setEnabled(true);
    }
    if (m_continue)
        m_continue->setEnabled(false);
    Settings &settings = Settings::sharedInstance();
    settings.setShareMyLocation(false);
    if (!ApiRequestError::apiRequestErrorWithApiRequest(request)) {
        const XMLResponse *response = request->xmlResponse();
        const QVariantMap root = response ? response->rootObject() : QVariantMap();
        settings.setWaitingForNumber(false);
        // Read before the new number overwrites it; the comparison below needs both.
        const QString before = settings.teravoxPhoneNumber();
        const QString number = AppXMLResponse::textForKey(root, u"teravox_phone_number"_s);
        if (!number.isEmpty()) {
            settings.setTeravoxPhoneNumber(number);
            settings.setPrevTeravoxPhoneNumber(number);
            ApiRequest::setDefaultParameter(u"teravox_phone_number"_s, number);
            UserDataInitializer::userDataInitializer()->addToQueue();
        }
        const QString url = AppXMLResponse::textForKey(root, u"url"_s);
        // A device that already had a number and keeps it closes at once, even if the reply has a
        // welcome address. With A before and B in the reply, the page is shown if there is an
        // address for it.
        if (!before.isEmpty() && before == settings.teravoxPhoneNumber()) {
            dismissLater();
        } else if (!url.isEmpty()) {
            const QUrl address(url);
            if (isAcceptedWelcomePageUrl(address)) {
                m_welcomePageUrl = address;
                if (m_welcomePage)
                    m_welcomePage->loadRequest(address);
            }
            // A refused address still leaves the panel's OK, so the user is never stuck.
            showContainer(m_welcomePagePanel);
        } else if (!number.isEmpty()) {
            // No welcome page to show: close as its OK would, rather than leave the progress
            // panel up with nothing to tap. The application's gate then asks for the terms if
            // they are not agreed yet.
            m_existingAccount = false;
            dismissLater();
        }
        // Tests for the key, not for text: an empty signature in the reply clears the stored one.
        if (root.contains(u"signature"_s))
            settings.setSignature(AppXMLResponse::textForKey(root, u"signature"_s));
        bool ok = false;
        // toInt() sets `ok` to false for an absent or non-numeric text, and the stored limit then
        // stays.
        const int maxLength =
            AppXMLResponse::textForKey(root, u"max_message_length"_s).trimmed().toInt(&ok);
        if (ok)
            settings.setMaxMessageLength(maxLength);
        const int maxDestinations =
            AppXMLResponse::textForKey(root, u"max_destinations"_s).trimmed().toInt(&ok);
        if (ok)
            settings.setMaxDestinations(maxDestinations);
    }
    // Cleared after an error as well, or evaluateWelcomeState() would keep choosing step 4 for it.
    // When no numbers were available, waitingForNumber still leads there.
    settings.setNewAccountRequested(false);
}

// Accepts the configured server's host, the client's domain and subdomains of the two. Plain http
// passes only while SSL is off in Settings.
bool WelcomeViewController::isAcceptedWelcomePageUrl(const QUrl &url)
{
    // A user part is refused because the text before the @ can look like the host without being
    // it.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const Settings &settings = Settings::sharedInstance();
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https"_s && !(scheme == u"http"_s && !settings.useSsl()))
        return false;
    const QString host = url.host().toLower();
    QStringList domains;
    // The stored server may carry a path and a port. Cutting at the first slash drops the path,
    // and the leading "//" makes QUrl read the rest as host and port instead of taking the host
    // for a scheme.
    const QString server = settings.defaultServer().section(u'/', 0, 0);
    domains << QUrl(u"//"_s + server).host().toLower() << settings.clientDomain().toLower();
    for (const QString &domain : std::as_const(domains)) {
        // The dot keeps the match at a label boundary: for the domain "abc.d", "x.abc.d" passes
        // and "xabc.d" does not. An empty domain is skipped, since it would leave a bare dot to
        // match.
        if (!domain.isEmpty() && (host == domain || host.endsWith(u'.' + domain)))
            return true;
    }
    return false;
}

// Password reminder.

void WelcomeViewController::onForgotPasswordButton()
{
    // With the keyboard up the first tap just puts it away; the request takes a second one.
    if (Keyboard::sharedInstance().isVisible()) {
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        return;
    }
    for (ActivityIndicatorView *spinner :
         {m_signInForgotSpinner.data(), m_pairedForgotSpinner.data()})
        if (spinner)
            spinner->startAnimating();
    for (StyledButton *button : {m_signInForgot.data(), m_pairedForgot.data()})
        if (button)
            button->setEnabled(false);
    // The stored number comes before the typed one, and the service gets "unknown" when neither
    // has text.
    QString number = Settings::sharedInstance().prevTeravoxPhoneNumber();
    if (number.isEmpty())
        number = m_signInNumber ? m_signInNumber->text() : QString();
    if (isBlank(number))
        number = u"unknown"_s;
    send(kForgotPasswordMethod, {{u"teravox_phone_number"_s, number}});
}

// A null request stands for a network failure and ends in the general alert, as a reply without a
// message does. API errors return early, because handledApiRequestError() puts up the error page
// for them.
void WelcomeViewController::forgotPasswordComplete(ApiRequest *request)
{
    for (ActivityIndicatorView *spinner :
         {m_signInForgotSpinner.data(), m_pairedForgotSpinner.data()})
        if (spinner)
            spinner->stopAnimating();
    for (StyledButton *button : {m_signInForgot.data(), m_pairedForgot.data()})
        if (button)
            button->setEnabled(true);
    if (request && ApiRequestError::apiRequestErrorWithApiRequest(request))
        return;
    const XMLResponse *response = request ? request->xmlResponse() : nullptr;
    const QVariantMap root = response ? response->rootObject() : QVariantMap();
    const QString message = AppXMLResponse::textForKey(root, u"message"_s);
    AlertView *alert = message.isEmpty()
                           ? new AlertView(Localizer::localizedString(u"oops"_s),
                                           Localizer::localizedString(
                                               u"An error occurred retrieving your password"_s),
                                           nullptr, Localizer::localizedString(u"OK"_s))
                           : new AlertView(Settings::sharedInstance().clientName(), message,
                                           nullptr, Localizer::localizedString(u"OK"_s));
    alert->show();
}

// Requests' callbacks.

bool WelcomeViewController::handledApiRequestError(ApiRequest *request,
                                                   const ApiRequestError &error)
{
    const QString code = error.apiErrorCode().toLower();
    // Comes before displayError(), which reads the flag to decide whether the log-in button shows.
    if (code == u"no_numbers_available"_s)
        Settings::sharedInstance().setWaitingForNumber(true);
    // A failed password reminder (a mistyped number, say) leaves the pairing as it is, unless
    // the service says the device is paired no longer.
    const bool forgotPassword = request && request->methodName() == kForgotPasswordMethod;
    const bool unpaired = code == u"invalid_device_id"_s || code == u"invalid_auth_token"_s;
    // A reminder that fails with invalid_auth_token clears the pairing; one that fails because the
    // number is not known keeps it. Errors of the other methods clear it whatever their code.
    displayError(&error, QString(), QString(), !forgotPassword || unpaired);
    return true;
}

void WelcomeViewController::requestDidFinishLoad(URLRequest *request)
{
    auto *apiRequest = dynamic_cast<ApiRequest *>(request);
    if (!apiRequest)
        return;
    const QString method = apiRequest->methodName();
    if (method == kGetAuthTokenMethod)
        getAuthTokenComplete(apiRequest);
    else if (method == kInitializeSettingsMethod)
        initializeSettingsComplete(apiRequest);
    else if (method == kRegisterDeviceMethod)
        registerDeviceComplete(apiRequest);
    else if (method == kForgotPasswordMethod)
        forgotPasswordComplete(apiRequest);
}

// A network failure ends differently by method: an alert for the reminder, the error page for
// settings and registration, and nothing visible for the token until the time-out. A token push
// that still comes after such a failure is refused, as there is no public token to match.
void WelcomeViewController::didFailLoadWithError(URLRequest *request, const NetworkError &error)
{
    auto *apiRequest = dynamic_cast<ApiRequest *>(request);
    if (!apiRequest)
        return;
    const QString method = apiRequest->methodName();
    if (method == kForgotPasswordMethod) {
        forgotPasswordComplete(nullptr);
    } else if (method == kInitializeSettingsMethod || method == kRegisterDeviceMethod) {
        const KolvoError failure = KolvoError::fromNetworkError(error);
        displayError(&failure, QString(), QString());
    } else if (method == kGetAuthTokenMethod) {
        // The time-out reports it.
        m_awaitingAuthReply = false;
    }
}

// Error page.

QString WelcomeViewController::makeErrorHtml(const QString &message, const QString &title)
{
    // Both texts are escaped, so a server message with tags in it is shown as text. The two values
    // go in with one arg() call, which leaves a "%2" inside the title alone.
    return u"<html><head><style type=\"text/css\">"
           u"body { font-family: helvetica; font-size: 12pt; color: #ffffff; text-align: center; }"
           u" .highlight { color: #e57e00; font-size: 20pt; } li { text-align: left; }"
           u"</style></head><body><span style=\"font-size: 18pt\">%1</span><br/><br/>%2"
           u"</body></html>"_s.arg(KolvoAdditions::stringByEscapingXmlCharacters(title),
                                   KolvoAdditions::stringByEscapingXmlCharacters(message));
}

// Composes and shows the error page, then clears token and number if asked to, which sends the
// next start to step 2. `error` may be null; the cast below then gives null too.
void WelcomeViewController::displayError(const KolvoError *error, const QString &message,
                                         const QString &title, bool clearPairing)
{
    Settings &settings = Settings::sharedInstance();
    const auto *apiError = dynamic_cast<const ApiRequestError *>(error);
    const bool versionRefused = apiError && apiError->apiErrorCode() == u"VERSIONNOTSUPPORTED"_s;
    QString shownTitle = !title.isEmpty() ? title : Localizer::localizedString(u"oops"_s);
    if (versionRefused)
        shownTitle = Localizer::localizedString(u"good_news"_s);

    QString shownMessage;
    // A network error gets the general connection text rather than its own description; otherwise
    // the error's description goes before `message`.
    if (error && error->domain().compare(NetworkError::kURLErrorDomain, Qt::CaseInsensitive) == 0)
        shownMessage =
            messageWithClientName(Localizer::localizedString(u"internet_error_at_startup"_s));
    else if (error && !error->localizedDescription().isEmpty())
        shownMessage = error->localizedDescription();
    else if (!message.isEmpty())
        shownMessage = message;
    else
        shownMessage = Localizer::localizedString(u"An unknown error has occurred"_s);

    m_errorHtml = makeErrorHtml(shownMessage, shownTitle);
    // No base address: the page reaches no local file.
    if (m_errorPage)
        m_errorPage->loadHTMLString(m_errorHtml);

    const bool pushOff = !pushTypesEnabled();
    if (m_tapWhenDone)
        m_tapWhenDone->setVisible(pushOff && !versionRefused);
    if (m_logIn)
        m_logIn->setVisible(settings.waitingForNumber());
    if (m_update)
        m_update->setVisible(versionRefused);
    // TRY AGAIN lies beneath the others and shows only where none of them does.
    if (m_tryAgain)
        m_tryAgain->setVisible(!pushOff && !versionRefused && !settings.waitingForNumber());
    showContainer(m_errorPanel);
    if (!clearPairing)
        return;
    settings.setTeravoxAuthToken(QString());
    settings.setTeravoxPhoneNumber(QString());
}

// Controls.

void WelcomeViewController::openModalURL(const QString &url)
{
    Navigator::sharedInstance().openURL(url);
}

void WelcomeViewController::reacceptTandC()
{
    openModalURL(u"tt://reacceptTandC"_s);
}

void WelcomeViewController::onTryAgain()
{
    startUp();
}

void WelcomeViewController::onUpdate()
{
    Navigator::sharedInstance().openURL(Configuration::applicationStoreUrl());
}

void WelcomeViewController::onLogIn()
{
    showContainer(m_signIn);
}

// Records the wish for a new number before the sign-up screen opens, so that a later startUp() can
// take step 4. An earlier agreement to the terms does not carry over to the new account.
void WelcomeViewController::onJoinNow()
{
    Settings &settings = Settings::sharedInstance();
    settings.setNewAccountRequested(true);
    settings.setWizardMode(true);
    openModalURL(u"tt://signUpMain"_s);
    settings.setTAndCAccepted(false);
}

// Pressing OK counts as agreeing to the terms. m_existingAccount stays set when the request fails,
// so a restart repeats the sign-in as step 5 once token and settings are there.
void WelcomeViewController::onSignInOk()
{
    m_signInNumber->resignFirstResponder();
    m_signInPassword->resignFirstResponder();
    m_existingAccount = true;
    Settings::sharedInstance().setTAndCAccepted(true);
    registerDeviceWithUsername(m_signInNumber->text(), m_signInPassword->text(), QString());
}

void WelcomeViewController::onSignInBack()
{
    m_signInNumber->resignFirstResponder();
    m_signInPassword->resignFirstResponder();
    showContainer(m_notPaired);
}

// Field and button are locked while the request runs, so that it is not sent twice;
// registerDeviceComplete() unlocks the field.
void WelcomeViewController::onContinue()
{
    m_pairedPassword->resignFirstResponder();
    m_continue->setEnabled(false);
    m_pairedPassword->setEnabled(false);
    Settings::sharedInstance().setTAndCAccepted(true);
    registerDeviceWithUsername(Settings::sharedInstance().prevTeravoxPhoneNumber(),
                               m_pairedPassword->text(), QString());
}

void WelcomeViewController::onWelcomePageOk()
{
    dismiss();
}

// Ignores fields outside this view and calls made before it is loaded. Blank passwords do not
// count: with a good number and two spaces as the password, OK stays off while FORGOT PASSWORD is
// on.
void WelcomeViewController::textDidChange(TextField *field)
{
    if (!field || !isViewLoaded() || !view()->isAncestorOf(field))
        return;
    m_continue->setEnabled(!isBlank(m_pairedPassword->text()));
    const bool numberOk = KolvoAdditions::isPhoneNumberWithMinLength(m_signInNumber->text(), 10);
    m_signInOk->setEnabled(numberOk && !isBlank(m_signInPassword->text()));
    m_signInForgot->setEnabled(numberOk);
}

// In a password field the Done key acts as the panel's main button, but just when that button is
// enabled, so it follows the same checks. The handlers drop the focus themselves; otherwise it is
// dropped here.
bool WelcomeViewController::textFieldShouldReturn(TextField *field)
{
    if (field == m_pairedPassword && m_continue->isEnabled()) {
        onContinue();
        return false;
    }
    if (field == m_signInPassword && m_signInOk->isEnabled()) {
        onSignInOk();
        return false;
    }
    field->resignFirstResponder();
    return true;
}
