#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/ApiRequestOwner.h"
// TableViewController.h uses the search display inline.
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"
#include "platform/ui/text/TextFieldDelegate.h"

#include <QList>
#include <QVariantMap>

#include <memory>

class ChatService;
class TableTextFieldItem;

// The credentials form of a service (tt://settings/chat_services/add_service/<service id>, query
// "chat_service": the ChatService): user name and password, and a Login row that opens the
// form's own URL tt://settings/chat_service/configure/<service id>, mapped to validateInput while
// the form lives. Blank fields alert and send nothing. Login sends "add_service"; the second
// section then reads "Checking Credentials" until the answer. Success adds the service (registry
// and archive), marks it ready under the user name the server gives and goes back to the Chat
// Services list. Every failure (the server's "ERROR" or "SYSTEM_ERROR", an error element, a
// failed or cancelled load) brings the Login row back with a line that says what happened, so
// the person can correct the fields and try again. The password field is emptied after each
// try. Main thread.
class ConfigureChatServiceController : public TableViewController,
                                       public ApiRequestDelegate,
                                       public TextFieldDelegate
{
    Q_OBJECT

public:
    static const QString kMethodName;

    ConfigureChatServiceController(const QString &name, const QVariantMap &query);
    ~ConfigureChatServiceController() override;

    // The Login row's URL, by the service's id.
    static QString loginURL(int serviceId);

    std::shared_ptr<ChatService> chatService() const { return m_chatService; }
    TableTextFieldItem *usernameItem() const { return m_username.get(); }
    TableTextFieldItem *passwordItem() const { return m_password.get(); }
    // The texts of the second section's rows ("Login", "Checking Credentials", the failure).
    QStringList statusRows() const;
    bool isChecking() const;

    void validateInput();
    void save();
    void authorize();
    void addServiceComplete(ApiRequest *request);

    bool persistView(QVariantMap &state) override;

    // ApiRequestDelegate.
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;
    bool handledApiRequestError(ApiRequest *request, const ApiRequestError &error) override;
    // TextFieldDelegate.
    bool textFieldShouldReturn(TextField *field) override;

private:
    void showLogin(const QString &failure);
    void rebuild();
    void alert(const QString &message);

    std::shared_ptr<ChatService> m_chatService;
    QString m_name;
    QString m_loginURL;
    std::shared_ptr<TableTextFieldItem> m_username;
    std::shared_ptr<TableTextFieldItem> m_password;
    QList<TableItemPtr> m_dynamicItems;
    bool m_errorHandled = false;
    ApiRequestOwner m_requests;
};
