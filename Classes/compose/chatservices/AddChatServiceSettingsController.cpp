/*
 * Lists services that can be added and routes a choice into one of two sign-in paths. The
 * constructor maps the credentials form's pattern and starts one load; the rows then come from
 * ChatServiceDataSource, which shares the model with this screen. didSelectObject() takes the
 * ChatService out of the chosen row and either opens the form with that object in the query or
 * makes a service of its own class and calls its add().
 */
#include "AddChatServiceSettingsController.h"

#include "ChatServiceDataSource.h"
#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceClasses.h"
#include "Classes/shell/settings/Settings.h"
#include "GetSupportedServicesModel.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"

#include <QDebug>
#include <QUrl>

#include <mutex>

// The prefix must stay the same as in configureURL(), whose service id fills the last segment: id
// 7 gives a URL ending in "add_service/7".
const QString AddChatServiceSettingsController::kConfigurePattern =
    QStringLiteral("tt://settings/chat_services/add_service/(initWithName:)");

namespace {

// Owns the form's pattern for the whole run, whichever list mapped it first.
const char kConfigureOwner = 0;

} // namespace

AddChatServiceSettingsController::AddChatServiceSettingsController()
    : TableViewController(TableView::Style::Plain),
      m_model(std::make_shared<GetSupportedServicesModel>()),
      m_services(std::make_shared<ChatServiceDataSource>(m_model))
{
    setTitle(Localizer::localizedString(QStringLiteral("Add Service")));
    {
        URLMap &map = Navigator::sharedInstance().urlMap();
        // The lock spans both the count and the mapping, so two callers cannot both find no owner.
        // A later list finds a count above zero and leaves the mapping alone.
        std::lock_guard lock(map.lock());
        if (map.ownerCount(kConfigurePattern) == 0)
            map.fromSharedViewController(&kConfigureOwner, kConfigurePattern,
                                         QStringLiteral("ConfigureChatServiceController"));
    }
    setDataSource(m_services);
    m_model->load(false);
}

AddChatServiceSettingsController::~AddChatServiceSettingsController() = default;

QString AddChatServiceSettingsController::configureURL(int serviceId)
{
    return QStringLiteral("tt://settings/chat_services/add_service/%1").arg(serviceId);
}

void AddChatServiceSettingsController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    if (Settings::sharedInstance().away()) {
        (new AlertView(
             Localizer::localizedString(QStringLiteral("Notice: Tarnel is ON")),
             Localizer::localizedString(QStringLiteral("Turn OFF Tarnel before adding a service")),
             nullptr, Localizer::localizedString(QStringLiteral("OK"))))
            ->show();
    }
    // Services added meanwhile leave the list.
    if (m_model->isLoaded()) {
        // Before the first reply there is nothing to rebuild; tableViewDidLoadModel() fills the
        // rows then.
        m_services->rebuild();
        invalidateView();
    }
}

void AddChatServiceSettingsController::didSelectObject(const TableItemPtr &object,
                                                       const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    const auto service = ChatServiceDataSource::chatServiceOfItem(object);
    if (!service)
        return;
    if (service->usesCustomAuthentication()) {
        // Name and dictionary are copied out before the pop, and no member is used after it, since
        // the list may be gone by then.
        const QString name = service->name();
        const QVariantMap serviceObject = service->serviceObject();
        if (NavigationController *navigation = navigationController())
            navigation->popViewControllerAnimated(true);
        const auto made = ChatServiceClasses::make(name, serviceObject);
        if (!made) {
            qWarning() << "AddChatServiceSettingsController: no service class for a service entry";
            (new AlertView(Localizer::localizedString(QStringLiteral("oops")),
                           Localizer::localizedString(
                               QStringLiteral("This service cannot be added on this device")),
                           nullptr, Localizer::localizedString(QStringLiteral("OK"))))
                ->show();
            return;
        }
        made->add();
        return;
    }
    // Only the service that is added maps its action URLs.
    service->setUrlMappings();
    URLAction action;
    // The URL carries only the id; the form reads the object back as std::shared_ptr<ChatService>,
    // so the key and the type must both match there.
    action.query.insert(QStringLiteral("chat_service"), QVariant::fromValue(service));
    Navigator::sharedInstance().openURL(configureURL(service->serviceId()), action);
}

bool AddChatServiceSettingsController::persistView(QVariantMap &)
{
    return false;
}
