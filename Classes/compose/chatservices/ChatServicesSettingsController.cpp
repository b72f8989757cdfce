/*
 * Shows the registered chat services as a grouped table that is built anew, never patched.
 * reload() reads ChatServiceManager, asks ChatServiceSettingsRows for the titles and rows, and
 * replaces the whole data source; the constructor, loadView() and the notifications for changed
 * settings, added and removed services lead to it. The constructor also maps the Add Service URL
 * with this screen as owner, and the destructor takes back both the observers and the mapping.
 */
#include "ChatServicesSettingsController.h"

#include "Classes/compose/ChatServiceSettingsRows.h"
#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/tables/SectionedDataSource.h"
#include "platform/ui/tables/TableSubtitleItem.h"

#include <mutex>

const QString ChatServicesSettingsController::kURL = QStringLiteral("tt://settings/chat_services");
const QString ChatServicesSettingsController::kAddServiceURL =
    QStringLiteral("tt://chat_services/add_service");

ChatServicesSettingsController::ChatServicesSettingsController()
    : TableViewController(TableView::Style::Grouped)
{
    setTitle(Localizer::localizedString(QStringLiteral("Chat Services")));
    setVariableHeightRows(true);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, ChatService::kReadyStateChangedNotification,
                       [](const Notification &) {});
    // These callbacks capture this, so they may run only until the destructor calls
    // removeObserver().
    for (const QString &name : {ChatService::kSettingsChangedNotification,
                                ChatServiceManager::kChatServiceAddedNotification,
                                ChatServiceManager::kChatServiceRemovedNotification})
        center.addObserver(this, name, [this](const Notification &) { reload(); });
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    map.fromSharedViewController(this, kAddServiceURL,
                                 QStringLiteral("AddChatServiceSettingsController"));
    reload();
}

ChatServicesSettingsController::~ChatServicesSettingsController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    map.removeURL(this, kAddServiceURL);
}

void ChatServicesSettingsController::loadView()
{
    TableViewController::loadView();
    reload();
}

void ChatServicesSettingsController::reload()
{
    // sections and items run in parallel: index 0 is the untitled group with the Add Service row,
    // and each service appends to both or to neither. A registry of ids 0, 3 (disabled) and 7
    // gives two sections, the untitled one and that of 7, if 7 has a title and rows.
    QStringList sections{QString()};
    auto addService = TableSubtitleItem::itemWithText(
        Localizer::localizedString(QStringLiteral("Add Service")),
        QStringLiteral("(Facebook Chat, Gtalk, …)"), QString(), kAddServiceURL);
    QList<QList<TableItemPtr>> items{{addService}};
    for (const auto &service : ChatServiceManager::sharedInstance().chatServices()) {
        if (service->serviceId() == 0 || service->isDisabled())
            continue;
        const QString title = ChatServiceSettingsRows::sectionTitle(*service);
        const QList<TableItemPtr> rows = ChatServiceSettingsRows::items(*service);
        if (title.isEmpty() || rows.isEmpty())
            continue;
        sections.append(title);
        items.append(rows);
    }
    setDataSource(SectionedDataSource::dataSourceWithItems(items, sections));
}

QStringList ChatServicesSettingsController::sectionTitles() const
{
    const auto source = std::dynamic_pointer_cast<SectionedDataSource>(dataSource());
    // Another kind of data source, or none, gives an empty list.
    return source ? source->sections() : QStringList();
}

bool ChatServicesSettingsController::persistView(QVariantMap &)
{
    return false;
}
