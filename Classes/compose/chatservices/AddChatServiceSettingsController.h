#pragma once

// TableViewController.h uses the search display inline.
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <memory>

class ChatServiceDataSource;
class GetSupportedServicesModel;

// "Add Service" (tt://chat_services/add_service): the services the server supports that are not
// added yet, from one "get_supported_services" per screen. Choosing one opens its credentials
// form (tt://settings/chat_services/add_service/<service id>, which the screen maps to
// ConfigureChatServiceController for the whole run), or, for a service that signs in its own way,
// closes the list and starts the service's own sign-in: the class made by the service's name from
// the table of service classes; a name the table does not know is refused with an alert. With
// away mode on, each appearance warns that it should be turned off. Main thread.
class AddChatServiceSettingsController : public TableViewController
{
    Q_OBJECT

public:
    static const QString kConfigurePattern;

    AddChatServiceSettingsController();
    ~AddChatServiceSettingsController() override;

    // The credentials form's URL for a service: by its id, a plain number, so that no name the
    // server chose reaches a URL.
    static QString configureURL(int serviceId);

    GetSupportedServicesModel *supportedServices() const { return m_model.get(); }
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;
    bool persistView(QVariantMap &state) override;

protected:
    void viewWillAppear(bool animated) override;

private:
    std::shared_ptr<GetSupportedServicesModel> m_model;
    std::shared_ptr<ChatServiceDataSource> m_services;
};
