/*
 * Checks a user name and password with the server and, on success, adds the service that came in
 * the query. The form alternates between two states held in m_dynamicItems: a Login row, perhaps
 * with a failure line, or a single activity row while a request runs. The Login row's URL leads to
 * validateInput(), then save() and authorize(); the request's callbacks end in
 * addServiceComplete() or showLogin(). m_errorHandled links the error callback with the finish
 * callback of the same try.
 */
#include "ConfigureChatServiceController.h"

#include "ChatServiceDataSource.h"
#include "ChatServicesSettingsController.h"
#include "Classes/engine/ChatService.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "platform/foundation/Localizer.h"
#include "platform/net/NetworkError.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/tables/SectionedDataSource.h"
#include "platform/ui/tables/TableActivityItem.h"
#include "platform/ui/tables/TableButtonItem.h"
#include "platform/ui/tables/TableTextFieldItem.h"
#include "platform/ui/tables/TableTextItem.h"

#include <QUrl>

#include <mutex>

const QString ConfigureChatServiceController::kMethodName = QStringLiteral("add_service");

// Without a ChatService in the query the form still opens: the name serves as title, the Login URL
// ends in -1, and authorize() answers a try with a failure line. m_loginURL is computed from
// m_chatService, so m_chatService must stay declared before it.
ConfigureChatServiceController::ConfigureChatServiceController(const QString &name,
                                                               const QVariantMap &query)
    : TableViewController(TableView::Style::Grouped),
      m_chatService(
          query.value(QStringLiteral("chat_service")).value<std::shared_ptr<ChatService>>()),
      m_name(name), m_loginURL(loginURL(m_chatService ? m_chatService->serviceId() : -1))
{
    setTitle(m_chatService ? ChatServiceDataSource::displayName(m_chatService->name())
                           : ChatServiceDataSource::displayName(name));
    setAutoresizesForKeyboard(true);

    m_username = TableTextFieldItem::itemWithCaption(
        QString(), QString(), Localizer::localizedString(QStringLiteral("enter username")));
    m_password = TableTextFieldItem::itemWithCaption(
        QString(), QString(), Localizer::localizedString(QStringLiteral("enter password")));
    for (const auto &field : {m_username, m_password}) {
        field->setDelegate(this);
        field->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::None);
        field->setAutocorrectionType(TextInputTraits::AutocorrectionType::No);
        field->setClearButtonMode(TextField::ClearButtonMode::WhileEditing);
    }
    m_username->setReturnKeyType(TextInputTraits::ReturnKeyType::Next);
    m_username->setNextItem(m_password);
    m_password->setSecureTextEntry(true);
    m_password->setReturnKeyType(TextInputTraits::ReturnKeyType::Done);

    {
        URLMap &map = Navigator::sharedInstance().urlMap();
        std::lock_guard lock(map.lock());
        // The handler captures this, so the destructor must remove the mapping. It is in place
        // before showLogin() builds the row that opens the URL.
        map.fromObjectOperation(this, m_loginURL, this,
                                [this](const QVariantMap &) { validateInput(); });
    }
    showLogin(QString());
}

ConfigureChatServiceController::~ConfigureChatServiceController()
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    map.removeURL(this, m_loginURL);
}

QString ConfigureChatServiceController::loginURL(int serviceId)
{
    return QStringLiteral("tt://settings/chat_service/configure/%1").arg(serviceId);
}

QStringList ConfigureChatServiceController::statusRows() const
{
    QStringList texts;
    for (const TableItemPtr &item : m_dynamicItems) {
        if (const auto text = std::dynamic_pointer_cast<TableTextItem>(item))
            texts << text->text();
        else if (const auto activity = std::dynamic_pointer_cast<TableActivityItem>(item))
            texts << activity->text();
    }
    return texts;
}

bool ConfigureChatServiceController::isChecking() const
{
    // A Login row alone also makes one item, so the type is tested as well as the count.
    return m_dynamicItems.size() == 1 &&
           std::dynamic_pointer_cast<TableActivityItem>(m_dynamicItems.first());
}

void ConfigureChatServiceController::rebuild()
{
    const QString credentials = Localizer::localizedFormat(
        QStringLiteral("Credentials"),
        {m_chatService ? ChatServiceDataSource::displayName(m_chatService->name()) : m_name});
    // The data source is new but the two field items are the same objects, so typed text outlasts
    // a change of the second section.
    setDataSource(SectionedDataSource::dataSourceWithItems(
        {{m_username, m_password}, m_dynamicItems}, {credentials, QString()}));
}

void ConfigureChatServiceController::showLogin(const QString &failure)
{
    // Assigning the whole list also drops the activity row, which ends the checking state and lets
    // validateInput() work again.
    m_dynamicItems = {TableButtonItem::itemWithText(
        Localizer::localizedString(QStringLiteral("Login")), m_loginURL)};
    if (!failure.isEmpty())
        m_dynamicItems.append(TableTextItem::itemWithText(failure));
    rebuild();
}

void ConfigureChatServiceController::alert(const QString &message)
{
    (new AlertView(Localizer::localizedString(QStringLiteral("oops")), message, nullptr,
                   Localizer::localizedString(QStringLiteral("OK"))))
        ->show();
}

void ConfigureChatServiceController::validateInput()
{
    // A second tap while a request is running would otherwise send it twice.
    if (isChecking())
        return;
    m_username->resignFirstResponder();
    m_password->resignFirstResponder();
    if (m_username->text().trimmed().isEmpty()) {
        alert(Localizer::localizedString(QStringLiteral("invalid username")));
        return;
    }
    // Only the test trims the password: three blanks are refused, while " ab " is sent as typed.
    // The user name is sent trimmed, so " ann " goes out as "ann".
    if (m_password->text().trimmed().isEmpty()) {
        alert(Localizer::localizedString(QStringLiteral("invalid password")));
        return;
    }
    save();
}

void ConfigureChatServiceController::save()
{
    // The activity row comes before authorize(), which may put the Login row back at once; the
    // other way round would cover its failure line and leave the form checking for ever.
    m_dynamicItems = {TableActivityItem::itemWithText(
        Localizer::localizedString(QStringLiteral("Checking Credentials")))};
    rebuild();
    authorize();
}

void ConfigureChatServiceController::authorize()
{
    if (!m_chatService) {
        showLogin(Localizer::localizedString(QStringLiteral("Login failed, please try again")));
        return;
    }
    // Left over from an earlier try, a true flag would make addServiceComplete() ignore a later
    // success.
    m_errorHandled = false;
    auto request = ApiRequest::apiRequestWithMethodName(kMethodName, this);
    request->parameters().insert(QStringLiteral("user_name"), m_username->text().trimmed());
    request->parameters().insert(QStringLiteral("password"), m_password->text());
    request->parameters().insert(QStringLiteral("service_id"),
                                 QString::number(m_chatService->serviceId()));
    m_password->setText(QString());
    m_requests.collectFinished();
    m_requests.send(std::move(request));
}

bool ConfigureChatServiceController::handledApiRequestError(ApiRequest *,
                                                            const ApiRequestError &error)
{
    // Shown here under a fresh Login row: reopening the same form would find it still checking.
    m_errorHandled = true;
    showLogin(Localizer::localizedFormat(QStringLiteral("Error Encountered Please try again: %@"),
                                         {error.apiErrorCode()}));
    return true;
}

void ConfigureChatServiceController::requestDidFinishLoad(URLRequest *request)
{
    // The cast holds because authorize() is the one place that sends through m_requests, and it
    // sends an ApiRequest.
    auto *apiRequest = static_cast<ApiRequest *>(request);
    if (apiRequest->methodName() == kMethodName)
        addServiceComplete(apiRequest);
}

void ConfigureChatServiceController::didFailLoadWithError(URLRequest *, const NetworkError &error)
{
    QString message = Localizer::localizedString(QStringLiteral("Login failed, please try again"));
    if (!error.localizedDescription.isEmpty())
        message += QStringLiteral(" (") + error.localizedDescription + u')';
    showLogin(message);
}

void ConfigureChatServiceController::requestDidCancelLoad(URLRequest *)
{
    // A cancelled load must end the checking state too, or Login would stay without effect.
    showLogin(Localizer::localizedString(QStringLiteral("Login failed, please try again")));
}

void ConfigureChatServiceController::addServiceComplete(ApiRequest *request)
{
    // When handledApiRequestError() has shown the error code, going on could replace that line or
    // add the service.
    if (m_errorHandled || ApiRequestError::apiRequestErrorWithApiRequest(request))
        return;
    const XMLResponse *reply = request->xmlResponse();
    const QVariantMap root = reply ? reply->rootObject() : QVariantMap();
    const QString status = AppXMLResponse::textForKey(root, QStringLiteral("status"));
    // Without a reply the root is empty and its status matches neither word, so the missing reply
    // is tested on its own. Other status texts count as success.
    if (status == QStringLiteral("ERROR") || status == QStringLiteral("SYSTEM_ERROR") || !reply) {
        showLogin(Localizer::localizedString(QStringLiteral("Login failed, please try again")));
        return;
    }
    // Holds the service beyond the form's life, since openURL() may destroy the form and
    // m_chatService with it; title() is read before that call for the same reason.
    const std::shared_ptr<ChatService> service = m_chatService;
    service->add();
    InAppTrackingController::sharedInstance().trackInAppStatsWithAttribute(
        QStringLiteral("Chat Services"), QStringLiteral("Service"), title());
    const QString userName = AppXMLResponse::textForKey(root, QStringLiteral("user_name"));
    Navigator::sharedInstance().openURL(ChatServicesSettingsController::kURL);
    // The form may be gone now; only the service is used from here.
    service->setUserName(userName);
    // Readiness comes after the user name, so whatever reacts to it finds the name already set.
    service->setIsReady(true);
}

bool ConfigureChatServiceController::textFieldShouldReturn(TextField *field)
{
    // Done only closes the keyboard; sending takes the Login row.
    if (field == m_password->textField())
        m_password->resignFirstResponder();
    return true;
}

bool ConfigureChatServiceController::persistView(QVariantMap &)
{
    return false;
}
