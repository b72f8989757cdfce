/*
 * Takes a new password twice, checks it locally and sends it to the server, one request at a time.
 * The save button and the return key of the second field both enter savePassword, which locks the
 * screen with enableControls(false) and hands the request to m_requests. The load callbacks then
 * end in handleError or changePasswordComplete, and both unlock the screen again. Only the success
 * alert has this controller as its delegate, and its dismissal opens the settings menu.
 */
#include "ChangePasswordController.h"

#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "SettingsDataSource.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/TableTextFieldItem.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

const QString ChangePasswordController::kChangePasswordMethod = u"change_password"_s;
QString ChangePasswordController::ruleMessage()
{
    // Looked up at each call instead of being kept in a static constant, so the localizer isn't
    // needed during static initialization.
    return Localizer::localizedString(
        u"Password must be between 8 and 15 characters, contain at least one digit and one "
        "alphabetic character, and must not contain special characters like spaces."_s);
}

QString ChangePasswordController::notSavedMessage()
{
    return Localizer::localizedString(u"Your password could not be saved."_s);
}

namespace {

const QString kSettingsMenuURL = u"tt://settings"_s;

} // namespace

ChangePasswordController::ChangePasswordController(QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent)
{
    setTitle(Localizer::localizedString(u"Change Password"_s));
}

ChangePasswordController::~ChangePasswordController() = default;

bool ChangePasswordController::matchesPasswordRule(const QString &password)
{
    // The two lookaheads turn down text that is all digits or all letters, and the group then
    // demands 8 to 15 ASCII letters and digits. So "12345678" and "abcdefgh" fail, "abcdefg1"
    // passes and "abc1" is too short. The anchored pattern also refuses a trailing line break,
    // which `$` alone would let through.
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(u"(?!^[0-9]*$)(?!^[a-zA-Z]*$)^([a-zA-Z0-9]{8,15})$"_s));
    return rule.match(password).hasMatch();
}

QString ChangePasswordController::validationErrorFor(const QString &first, const QString &second)
{
    // The first failing check is the one reported. An empty field next to "abc" is called missing,
    // not mismatched, and "abc" typed twice gets as far as the rule message.
    if (first.isEmpty() || second.isEmpty())
        return Localizer::localizedString(u"Both password fields are required"_s);
    if (first != second)
        return Localizer::localizedString(u"Passwords must match"_s);
    if (!matchesPasswordRule(first))
        return ruleMessage();
    return {};
}

bool ChangePasswordController::persistView(QVariantMap &state)
{
    Q_UNUSED(state)
    return false;
}

void ChangePasswordController::createModel()
{
    m_password1 = TableTextFieldItem::itemWithCaption(
        QString(), QString(), Localizer::localizedString(u"New Password"_s));
    m_password2 = TableTextFieldItem::itemWithCaption(
        QString(), QString(), Localizer::localizedString(u"Confirm New Password"_s));
    for (const auto &item : {m_password1, m_password2}) {
        item->setSecureTextEntry(true);
        item->setClearButtonMode(TextField::ClearButtonMode::WhileEditing);
        item->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::None);
        item->setAutocorrectionType(TextInputTraits::AutocorrectionType::No);
        item->setDelegate(this);
    }
    m_password1->setReturnKeyType(TextInputTraits::ReturnKeyType::Next);
    m_password2->setReturnKeyType(TextInputTraits::ReturnKeyType::Done);
    setDataSource(
        SettingsDataSource::dataSourceWithItems({{m_password1, m_password2}}, {QString()}));
}

void ChangePasswordController::loadView()
{
    TableViewController::loadView();
    // The button and the label are children of the view and are deleted with it, so a reloaded
    // view gets new ones here.
    m_saveButton = new StyledButton(view());
    m_saveButton->setStylesWithSelector(u"embossedButton:"_s);
    m_saveButton->setTitleForState(Localizer::localizedString(u"Save Password"_s),
                                   ControlState::Normal);
    connect(m_saveButton, &QAbstractButton::clicked, this, &ChangePasswordController::savePassword);
    m_activityLabel = new ActivityLabel(ActivityLabel::Style::WhiteBox,
                                        Localizer::localizedString(u"Please Wait..."_s), view());
    m_activityLabel->hide();
    // Puts the new controls in their idle state. enableControls skips text items that don't exist
    // yet, so this doesn't depend on createModel having run.
    enableControls(true);
    layoutViews();
}

void ChangePasswordController::layoutTable()
{
    TableViewController::layoutTable();
    layoutViews();
}

void ChangePasswordController::layoutViews()
{
    // layoutTable can call this before loadView has made the button, and there is nothing to place
    // then.
    if (!m_saveButton || !isViewLoaded())
        return;
    const QRect bounds = view()->rect();
    m_saveButton->sizeToFit();
    const QSize button = m_saveButton->size();
    if (Device::current().isPad())
        m_saveButton->move((bounds.width() - button.width()) / 2, 150);
    else
        m_saveButton->move(bounds.width() - button.width() - 10, 110);
    // Siblings stack in the order they are raised: the button comes above the table, and the
    // label, raised last, above the button.
    m_saveButton->raise();
    const int stripHeight = 60;
    // The strip spans the full width and is centred vertically: in a view 480 high it starts at
    // (480 - 60) / 2 = 210.
    m_activityLabel->setGeometry(0, (bounds.height() - stripHeight) / 2, bounds.width(),
                                 stripHeight);
    m_activityLabel->raise();
}

void ChangePasswordController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    InAppTrackingController::sharedInstance().trackInAppStats(title());
}

void ChangePasswordController::viewDidAppear(bool animated)
{
    TableViewController::viewDidAppear(animated);
    // The fields are disabled while a request runs, so a screen that reappears in the meantime
    // doesn't take the focus.
    if (m_password1 && m_password1->isEnabled())
        m_password1->becomeFirstResponder();
}

bool ChangePasswordController::textFieldShouldReturn(TextField *field)
{
    // The fields are told apart by identity. createModel makes both items together, so the second
    // exists whenever the first does.
    if (m_password1 && field == m_password1->textField()) {
        m_password2->becomeFirstResponder();
        return false;
    }
    if (m_password2 && field == m_password2->textField())
        savePassword();
    return false;
}

bool ChangePasswordController::validatePasswords()
{
    // Items that don't exist count as empty text and so fail the check. This is why savePassword
    // can use m_password1 without testing it.
    const QString error = validationErrorFor(m_password1 ? m_password1->text() : QString(),
                                             m_password2 ? m_password2->text() : QString());
    if (error.isEmpty())
        return true;
    showAlert(error);
    return false;
}

void ChangePasswordController::savePassword()
{
    // The sending test comes first, so a second press or return during a request neither sends
    // again nor shows an alert.
    if (isSending() || !validatePasswords())
        return;
    const QString password = m_password1->text();
    enableControls(false);
    auto request = ApiRequest::apiRequestWithMethodName(kChangePasswordMethod, this);
    request->parameters().insert(u"password"_s, password);
    // The request is moved away here and can't be used afterwards; its outcome arrives through the
    // load callbacks below.
    m_requests.send(std::move(request));
}

void ChangePasswordController::enableControls(bool enabled)
{
    for (const auto &item : {m_password1, m_password2}) {
        if (!item)
            continue;
        item->setEnabled(enabled);
        // Only unlocking clears the text. After any outcome, failure included, both entries must
        // be typed again, while locking leaves them in place.
        if (enabled)
            item->setText(QString());
    }
    if (m_saveButton)
        m_saveButton->setEnabled(enabled);
    if (m_activityLabel) {
        m_activityLabel->setVisible(!enabled);
        m_activityLabel->setAnimating(!enabled);
    }
    // Hidden while a request runs, so the user can't leave by it before the outcome is known.
    navigationItem()->setHidesBackButton(!enabled);
}

bool ChangePasswordController::handledApiRequestError(ApiRequest *request,
                                                      const ApiRequestError &error)
{
    Q_UNUSED(error)
    Q_UNUSED(request)
    // The finish that follows reports it, once.
    return true;
}

void ChangePasswordController::requestDidFinishLoad(URLRequest *request)
{
    auto *apiRequest = dynamic_cast<ApiRequest *>(request);
    // A request of another kind or method is treated as a failure too, since returning silently
    // would leave the controls locked.
    if (!apiRequest || apiRequest->methodName() != kChangePasswordMethod) {
        handleError(notSavedMessage());
        return;
    }
    // A load can finish and still carry an error from the service, so this is checked before the
    // response is read as a result.
    if (ApiRequestError::apiRequestErrorWithApiRequest(apiRequest)) {
        handleError(notSavedMessage());
        return;
    }
    changePasswordComplete(apiRequest);
}

void ChangePasswordController::didFailLoadWithError(URLRequest *request, const NetworkError &error)
{
    Q_UNUSED(request)
    Q_UNUSED(error)
    handleError(notSavedMessage());
}

void ChangePasswordController::requestDidCancelLoad(URLRequest *request)
{
    // A cancelled load gets the same alert as a failed one, and the controls are unlocked.
    Q_UNUSED(request)
    handleError(notSavedMessage());
}

void ChangePasswordController::didReceiveAuthenticationChallenge(URLRequest *request,
                                                                 AuthenticationChallenge &challenge)
{
    Q_UNUSED(request)
    Q_UNUSED(challenge)
    // Left without credentials: the load fails, and its failure is the one alert.
}

void ChangePasswordController::changePasswordComplete(ApiRequest *request)
{
    const XMLResponse *response = request->xmlResponse();
    const QVariantMap root = response ? response->rootObject() : QVariantMap();
    // No response gives an empty map, which lands here together with a reply that lacks the
    // status. "success" counts in any letter case; any other status gets the last alert, with its
    // own wording.
    if (!root.contains(u"status"_s)) {
        showAlert(notSavedMessage());
    } else if (AppXMLResponse::textForKey(root, u"status"_s)
                   .compare(u"success"_s, Qt::CaseInsensitive) == 0) {
        // Kept in a member so that the dismissal callback can recognize this alert.
        m_successAlert =
            new AlertView(Localizer::localizedString(u"Password Changed"_s),
                          Localizer::localizedString(u"Your new password has been saved."_s), this,
                          Localizer::localizedString(u"OK"_s));
        m_successAlert->show();
    } else {
        auto *alert =
            new AlertView(Localizer::localizedString(u"oops"_s),
                          Localizer::localizedString(u"Your new password could not be saved."_s),
                          nullptr, Localizer::localizedString(u"OK"_s));
        alert->show();
    }
    // Runs for all three outcomes, so the fields are already empty and usable behind the alert.
    enableControls(true);
}

void ChangePasswordController::handleError(const QString &message)
{
    showAlert(message);
    enableControls(true);
}

void ChangePasswordController::showAlert(const QString &message)
{
    auto *alert = new AlertView(Localizer::localizedString(u"oops"_s), message, nullptr,
                                Localizer::localizedString(u"OK"_s));
    alert->show();
}

void ChangePasswordController::alertViewDidDismissWithButtonIndex(AlertView *alertView,
                                                                  int buttonIndex)
{
    Q_UNUSED(buttonIndex)
    if (alertView != m_successAlert)
        return;
    // Posted so that the navigation, which may take this screen away, doesn't run inside the
    // alert's callback. The lambda captures nothing and so doesn't need the controller to be
    // alive.
    MainThread::post([] { Navigator::sharedInstance().openURL(kSettingsMenuURL); });
}
