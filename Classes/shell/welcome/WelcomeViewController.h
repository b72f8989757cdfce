#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/ApiRequestOwner.h"
#include "Classes/shell/screens/KolvoController.h"

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/media/WebView.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/styles/StyledView.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextFieldDelegate.h"

#include <QLabel>

#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class KolvoError;
class QWidget;

// The modal screen that pairs the device with an account: it obtains an auth token (asked for
// with "get_auth_token", delivered by push and checked against the reply's public token), loads
// the server's settings, lets the user sign in or ask for a new account, registers the device
// and closes once the account number is known.
//
// Each appearance evaluates the stored settings and runs the step for the resulting state, so
// the flow resumes after a modal screen it opened closes. The requests and the token time-out
// belong to the screen: they are cancelled with it, so a closed screen is never called back.
// A token push that comes before the get_auth_token reply is kept and checked when the reply
// brings the public token.
//
// Main thread only.
class WelcomeViewController : public KolvoController,
                              public ApiRequestDelegate,
                              public TextFieldDelegate
{
    Q_OBJECT

public:
    static const QString kGetAuthTokenMethod;
    static const QString kInitializeSettingsMethod;
    static const QString kRegisterDeviceMethod;
    static const QString kForgotPasswordMethod;
    static constexpr double kAuthTokenTimeout = 30.0;
    // "initialize_settings" replies that settle nothing are retried after 1, then 2 seconds (at
    // most kSettingsRetryMaxDelay); the third shows the error page with TRY AGAIN.
    static constexpr int kSettingsAttempts = 3;
    static constexpr double kSettingsRetryDelay = 1.0;
    static constexpr double kSettingsRetryMaxDelay = 8.0;

    // Whether the platform reports at least one enabled kind of remote notification
    // (WelcomeHooks).
    static bool pushTypesEnabled();

    explicit WelcomeViewController(QObject *parent = nullptr);
    ~WelcomeViewController() override;

    void startUp();
    int evaluateWelcomeState() const;
    bool executeWelcomeStep(int state);

    void getAuthToken();
    void didGetAuthToken(const QString &authToken, const QString &publicToken);
    void authTokenRequestTimedOut();
    void showAuthError();
    void initializeSettings();
    void registerDeviceWithUsername(const QString &number, const QString &password,
                                    const QString &email);
    void onForgotPasswordButton();
    // Shows the error page; unless `clearPairing` is off it clears the auth token and the number,
    // so that TRY AGAIN pairs from the start.
    void displayError(const KolvoError *error, const QString &message, const QString &title,
                      bool clearPairing = true);
    void showContainer(QWidget *panel);
    void reacceptTandC();

    // The error page: the template filled with the title and the message, both escaped.
    static QString makeErrorHtml(const QString &message, const QString &title);
    // A welcome page address the screen opens: https on the configured server's domain (http
    // too while the connection is not encrypted).
    static bool isAcceptedWelcomePageUrl(const QUrl &url);
    // The "register_device" parameters in the order they are added.
    QList<std::pair<QString, QString>> registrationParameters(const QString &number,
                                                              const QString &password,
                                                              const QString &email) const;

    // Controls.
    void onTryAgain();
    void onUpdate();
    void onLogIn();
    void onJoinNow();
    void onSignInOk();
    void onSignInBack();
    void onContinue();
    void onWelcomePageOk();
    void textDidChange(TextField *field);
    bool textFieldShouldReturn(TextField *field) override;

    QString publicAuthToken() const { return m_publicAuthToken; }
    bool authFailed() const { return m_authFailed; }
    bool existingAccount() const { return m_existingAccount; }
    QWidget *currentPanel() const { return m_currentPanel; }

    // Panels and their controls (null before the view loads).
    QWidget *progressPanel() const;
    QLabel *activityLabel() const { return m_activityLabel; }
    QWidget *notPairedPanel() const { return m_notPaired; }
    QWidget *pairedPanel() const { return m_paired; }
    QWidget *signInPanel() const { return m_signIn; }
    QWidget *errorPanel() const { return m_errorPanel; }
    QWidget *welcomePagePanel() const { return m_welcomePagePanel; }
    WebView *errorPage() const { return m_errorPage; }
    WebView *welcomePage() const { return m_welcomePage; }
    QUrl welcomePageUrl() const { return m_welcomePageUrl; }
    QString errorHtml() const { return m_errorHtml; }
    StyledButton *joinNowButton() const { return m_joinNow; }
    QWidget *alreadyHaveOneButton() const { return m_alreadyHaveOne; }
    TextField *signInNumberField() const { return m_signInNumber; }
    TextField *signInPasswordField() const { return m_signInPassword; }
    StyledButton *signInOkButton() const { return m_signInOk; }
    StyledButton *signInForgotButton() const { return m_signInForgot; }
    StyledButton *signInBackButton() const { return m_signInBack; }
    QLabel *pairedHeader() const { return m_pairedHeader; }
    QLabel *pairedExplanation() const { return m_pairedExplanation; }
    TextField *pairedPasswordField() const { return m_pairedPassword; }
    StyledButton *continueButton() const { return m_continue; }
    StyledButton *pairedForgotButton() const { return m_pairedForgot; }
    StyledButton *tryAgainButton() const { return m_tryAgain; }
    StyledButton *tapWhenDoneButton() const { return m_tapWhenDone; }
    StyledButton *updateButton() const { return m_update; }
    StyledButton *logInButton() const { return m_logIn; }
    StyledButton *welcomePageOkButton() const { return m_welcomePageOk; }
    ActivityIndicatorView *signInForgotSpinner() const { return m_signInForgotSpinner; }
    ActivityIndicatorView *pairedForgotSpinner() const { return m_pairedForgotSpinner; }

    void skinDidChange() override;

    bool handledApiRequestError(ApiRequest *request, const ApiRequestError &error) override;
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void getAuthTokenComplete(ApiRequest *request);
    void initializeSettingsComplete(ApiRequest *request);
    void registerDeviceComplete(ApiRequest *request);
    void forgotPasswordComplete(ApiRequest *request);
    void acceptAuthToken(const QString &authToken, const QString &publicToken);
    void refuseAuthToken();
    void setActivityText(const QString &text);
    void send(const QString &method, const QList<std::pair<QString, QString>> &parameters);
    void dismissLater();
    void openModalURL(const QString &url);

    void buildProgressPanel();
    void buildErrorPanels();
    void buildNotPairedContainer();
    void buildPairedContainer();
    void buildUseExistingAccountContainer();
    QRect row(int y, int height) const;

    ApiRequestOwner m_requests;
    QString m_publicAuthToken;
    bool m_authFailed = false;
    bool m_existingAccount = false;
    bool m_viewPatternsMapped = false;
    QString m_existingNumber;
    // A token push that came before the get_auth_token reply named the public token.
    std::optional<std::pair<QString, QString>> m_earlyToken;
    bool m_awaitingAuthReply = false;
    // "initialize_settings" replies in a row that settled nothing.
    int m_settingsFailures = 0;
    QUrl m_welcomePageUrl;
    QString m_errorHtml;

    QPointer<QWidget> m_currentPanel;
    QPointer<ActivityIndicatorView> m_activitySpinner;
    QPointer<QLabel> m_activityLabel;
    QPointer<StyledView> m_notPaired;
    QPointer<StyledView> m_paired;
    QPointer<StyledView> m_signIn;
    QPointer<StyledView> m_errorPanel;
    QPointer<StyledView> m_welcomePagePanel;
    QPointer<WebView> m_errorPage;
    QPointer<WebView> m_welcomePage;
    QPointer<StyledButton> m_joinNow;
    QPointer<QWidget> m_alreadyHaveOne;
    QPointer<TextField> m_signInNumber;
    QPointer<TextField> m_signInPassword;
    QPointer<StyledButton> m_signInOk;
    QPointer<StyledButton> m_signInForgot;
    QPointer<StyledButton> m_signInBack;
    QPointer<ActivityIndicatorView> m_signInForgotSpinner;
    QPointer<QLabel> m_pairedHeader;
    QPointer<QLabel> m_pairedExplanation;
    QPointer<TextField> m_pairedPassword;
    QPointer<StyledButton> m_continue;
    QPointer<StyledButton> m_pairedForgot;
    QPointer<ActivityIndicatorView> m_pairedForgotSpinner;
    QPointer<StyledButton> m_tryAgain;
    QPointer<StyledButton> m_tapWhenDone;
    QPointer<StyledButton> m_update;
    QPointer<StyledButton> m_logIn;
    QPointer<StyledButton> m_welcomePageOk;
};
