#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/ApiRequestOwner.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/AlertViewDelegate.h"
#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/styles/StyledButton.h"
// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"
#include "platform/ui/text/TextFieldDelegate.h"

#include <QPointer>

#include <memory>

class TableTextFieldItem;

// The password change at "tt://settings/change_password": the new password typed twice, checked
// against the password rule and sent with "change_password" from this screen, through its own
// request owner (a closed screen never hears the reply). While the request runs the fields and
// the button are disabled, the back button is hidden and "Please Wait..." shows.
//
// Every ending shows one alert: "Password Changed" (whose OK brings the settings menu back), or
// one of the failure texts, after which both fields are empty and the screen is ready again.
// The new password lives only in the fields and the request; nothing is stored or logged.
//
// Main thread only. Never restored after a relaunch.
class ChangePasswordController : public TableViewController,
                                 public ApiRequestDelegate,
                                 public TextFieldDelegate,
                                 public AlertViewDelegate
{
    Q_OBJECT

public:
    static const QString kChangePasswordMethod;
    // The refusal of a password that breaks the rule, and the failure of every other kind.
    static QString ruleMessage();
    static QString notSavedMessage();

    explicit ChangePasswordController(QObject *parent = nullptr);
    ~ChangePasswordController() override;

    // 8 to 15 ASCII letters and digits, not only digits, not only letters.
    static bool matchesPasswordRule(const QString &password);
    // The refusal (a localized text) for two typed texts, or empty when they may be sent.
    static QString validationErrorFor(const QString &first, const QString &second);

    std::shared_ptr<TableTextFieldItem> password1() const { return m_password1; }
    std::shared_ptr<TableTextFieldItem> password2() const { return m_password2; }
    StyledButton *saveButton() const { return m_saveButton; }
    ActivityLabel *activityLabel() const { return m_activityLabel; }
    // Whether a request is running.
    bool isSending() const { return m_requests.count() > 0; }

    bool validatePasswords();
    void savePassword();
    void enableControls(bool enabled);

    bool persistView(QVariantMap &state) override;

    // ApiRequestDelegate
    bool handledApiRequestError(ApiRequest *request, const ApiRequestError &error) override;
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;
    void didReceiveAuthenticationChallenge(URLRequest *request,
                                           AuthenticationChallenge &challenge) override;

    // TextFieldDelegate
    bool textFieldShouldReturn(TextField *field) override;

    // AlertViewDelegate
    void alertViewDidDismissWithButtonIndex(AlertView *alertView, int buttonIndex) override;

protected:
    void createModel() override;
    void loadView() override;
    void layoutTable() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void changePasswordComplete(ApiRequest *request);
    void handleError(const QString &message);
    void showAlert(const QString &message);
    void layoutViews();

    ApiRequestOwner m_requests;
    std::shared_ptr<TableTextFieldItem> m_password1;
    std::shared_ptr<TableTextFieldItem> m_password2;
    QPointer<StyledButton> m_saveButton;
    QPointer<ActivityLabel> m_activityLabel;
    QPointer<AlertView> m_successAlert;
};
