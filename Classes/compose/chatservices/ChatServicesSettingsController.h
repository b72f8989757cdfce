#pragma once

// TableViewController.h uses the search display inline.
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

// "Chat Services" (tt://settings/chat_services): an "Add Service" row, then one section per added
// service (not the built-in one, not a removed one) with the service's own title and rows
// (ChatServiceSettingsRows: connect or disconnect, remove). The sections follow the registry and
// each service's state as they change. While the screen lives it maps
// "tt://chat_services/add_service" to the Add Service list. Main thread.
class ChatServicesSettingsController : public TableViewController
{
    Q_OBJECT

public:
    static const QString kURL;
    static const QString kAddServiceURL;

    ChatServicesSettingsController();
    ~ChatServicesSettingsController() override;

    // Builds the sections again from the registry.
    void reload();
    // The section titles as shown (the first is the untitled "Add Service" section).
    QStringList sectionTitles() const;

    bool persistView(QVariantMap &state) override;

protected:
    void loadView() override;
};
