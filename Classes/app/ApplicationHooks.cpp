/*
 * Adapters through which the engine and the other lower layers reach the application's objects.
 * The hook classes in the anonymous namespace override one interface each and forward to shared
 * instances such as Navigator, HeaderDataSource or Sender. The two functions at the end install
 * them through setShared(): bindApplicationHooks() passes on the screen classes, bindLaunchHooks()
 * the delegate. Beyond those two values the hooks keep no state, so their answers reflect the
 * shared objects at the moment of the call.
 */
#include "ApplicationHooks.h"

#include "AppDelegate.h"
#include "CustomUrlMap.h"
#include "SocialNetworkInvitationPoster.h"

#include "Classes/compose/chatservices/FacebookChatService.h"
#include "Classes/conversations/MessageLinkOpener.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceClasses.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/MessageDeleter.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/errors/KolvoError.h"
#include "Classes/shell/location/LocationHooks.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/settings/SettingsOperationHooks.h"
#include "Classes/shell/sync/SettingsInitializer.h"
#include "Classes/shell/sync/SettingsInitializerHooks.h"
#include "Classes/shell/welcome/WelcomeHooks.h"
#include "Classes/store/QZProductMgr.h"
#include "platform/services/PushNotificationService.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"

#include <QObject>
#include <QPointer>

#include <sqlite3.h>

#include <mutex>

namespace {

// Carries an alert's button press to the engine's callback; lives as long as the alert.
class CallbackAlertDelegate : public AlertViewDelegate
{
public:
    explicit CallbackAlertDelegate(std::function<void(int)> onButton)
        : m_onButton(std::move(onButton))
    {}
    void alertViewClickedButtonAtIndex(AlertView *, int buttonIndex) override
    {
        if (m_onButton)
            m_onButton(buttonIndex);
    }

private:
    std::function<void(int)> m_onButton;
};

class ApplicationScreenHooks : public ScreenHooks
{
public:
    explicit ApplicationScreenHooks(const ScreenClasses &classes) : m_classes(classes) {}

    // Compares the top screen's class with the configured names, threads first; an empty name
    // means that kind is not configured, and its check is skipped. A thread id missing from the
    // snapshot's fields reads as 0, because toInt() on an invalid QVariant gives 0. A screen of
    // neither class yields the default TopScreen.
    TopScreen topScreen() const override
    {
        // A copy made on the main thread: safe to read from the network thread.
        const ScreenSnapshot top = Navigator::sharedInstance().topScreenSnapshot();
        if (!m_classes.threadScreen().isEmpty() && top.isMemberOfClass(m_classes.threadScreen()))
            return {TopScreenKind::Thread, top.fields.value(QStringLiteral("threadId")).toInt()};
        if (!m_classes.productDetailScreen().isEmpty() &&
            top.isMemberOfClass(m_classes.productDetailScreen()))
            return {TopScreenKind::ProductDetail, 0};
        return {};
    }

    void showAlert(const QString &title, const QString &message, const QStringList &buttons,
                   std::function<void(int)> onButton) override
    {
        auto delegate =
            onButton ? std::make_shared<CallbackAlertDelegate>(std::move(onButton)) : nullptr;
        // With buttons {"No", "Yes", "Later"} the single title is "No" and the list is {"Yes",
        // "Later"}. An empty list gives an empty title, since value(0) does not fail out of range.
        auto *alert =
            new AlertView(title, message, delegate.get(), buttons.value(0), buttons.mid(1));
        // The alert gets a bare pointer, so something must own the delegate once this function
        // returns. The empty slot does: its capture holds the last shared_ptr, and Qt drops the
        // slot together with the alert. Without this connection the alert would be left with a
        // dangling delegate.
        if (delegate)
            QObject::connect(alert, &QObject::destroyed, [delegate] {});
        alert->show();
    }

    void openURL(const QString &url) override { Navigator::sharedInstance().openURL(url); }

    // The action takes no arguments, so the query values the URL map supplies are dropped here.
    // The owner is just a key: unmapURLs() needs the same pointer to find the entry again.
    void mapURL(const void *owner, const QString &url, std::function<void()> action) override
    {
        URLMap &map = Navigator::sharedInstance().urlMap();
        std::lock_guard lock(map.lock());
        map.fromObjectOperation(owner, url, nullptr,
                                [action = std::move(action)](const QVariantMap &) { action(); });
    }

    void unmapURLs(const void *owner) override
    {
        URLMap &map = Navigator::sharedInstance().urlMap();
        std::lock_guard lock(map.lock());
        map.removeAllURLs(owner);
    }

private:
    const ScreenClasses m_classes;
};

// The location service asks the chat-service registry for the nearby roster, and hands the ad
// manager the positions it may pass on (once start-up has made the manager).
class ApplicationLocationHooks : public LocationHooks
{
public:
    void updateAdLocation(const GeoPosition &position) override
    {
        // sharedInstance() would make the manager on first use, so exists() is asked first: an
        // early position is dropped instead of creating the manager ahead of its place in the
        // launch.
        if (QzAdManager::exists())
            QzAdManager::sharedInstance().updateLocation(position);
    }

    QList<ChatServiceEntry> chatServices() const override
    {
        QList<ChatServiceEntry> entries;
        // Disabled and unready services are listed too, with their flags as read now; choosing
        // among them is left to the caller. The callback keeps its own shared_ptr, so it can still
        // ask for the roster after the registry has dropped the service.
        for (const std::shared_ptr<ChatService> &service :
             ChatServiceManager::sharedInstance().chatServices())
            entries.append(
                {service->serviceId(), service->isDisabled(), service->isReady(), [service] {
                     service->getFullRoster();
                 }});
        return entries;
    }
};

class ErrorHandlerEngineHooks : public EngineHooks
{
public:
    // Extended result codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT, 517,
    // masks to 5, which is SQLITE_BUSY, and so raises no alert.
    void showSqliteError(int resultCode, const QString &message) override
    {
        // Busy and locked results pass by themselves; a row is not an error.
        const int code = resultCode & 0xff;
        if (code == SQLITE_ROW || code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return;
        ErrorHandler::sharedInstance().showErrorWithNSError(0, KolvoError(0, message));
    }
};

// Lets the receive pass update the inbox model and close screens. The QPointer turns null when the
// delegate is destroyed, so a late pass skips closing the modal screen instead of using a dead
// pointer.
class DelegateRetrieverHooks : public RetrieverHooks
{
public:
    explicit DelegateRetrieverHooks(AppDelegate *delegate) : m_delegate(delegate) {}
    // The inbox model, made on the main thread by the launch before any receive.
    void unloadInbox() override { HeaderDataSource::sharedInstance().unload(); }
    int threadForServerMessageId(qint64 serverMessageId) override
    {
        return HeaderDataSource::sharedInstance().threadForServerMessageId(serverMessageId);
    }
    void updateMessageCountsForItemWithThreadId(int threadId, sqlite3 *withDb) override
    {
        HeaderDataSource::sharedInstance().updateMessageCountsForItemWithThreadId(threadId, withDb);
    }
    void closeModalBeforeOpeningWelcome() override
    {
        if (m_delegate)
            m_delegate->closeModalKolvoControllerBeforeOpeningWelcomeController();
    }
    // The screens pushed over the inbox (threads, message details) show the old store; the
    // inbox stays, emptied, and the thread screens shared by URL are made anew when opened.
    void closeScreensOfResetAccount() override
    {
        auto *navigation =
            qobject_cast<NavigationController *>(Navigator::sharedInstance().rootViewController());
        // The cast gives null both for a missing root controller and for one of another class; in
        // either case there is no stack to pop.
        if (navigation)
            navigation->popToRootViewControllerAnimated(false);
    }

private:
    QPointer<AppDelegate> m_delegate;
};

class ApplicationSettingsInitializerHooks : public SettingsInitializerHooks
{
public:
    bool fillProductCatalogue(const QVariantMap &replyRoot) override
    {
        return QZProductMgr::sharedInstance().fillFromSettingsReply(replyRoot);
    }
};

class ApplicationSettingsOperationHooks : public SettingsOperationHooks
{
public:
    void queueSettingsInitializer() override
    {
        SettingsInitializer::settingsInitializer()->addToQueue();
    }
    void queueMessageOperations() override
    {
        Sender::sender()->addToQueue();
        Retriever::retriever()->addToQueue();
        MessageDeleter::messageDeleter()->addToQueue();
    }
    void queueReceiveAndSend() override
    {
        // Receive is queued ahead of send here, the reverse of queueMessageOperations(), and no
        // deletions are queued.
        Retriever::retriever()->addToQueue();
        Sender::sender()->addToQueue();
    }
};

// Message links of the application's own scheme open only what the outside-link table allows.
class ApplicationConversationHooks : public ConversationHooks
{
public:
    QString mapApplicationLink(const QString &url) const override
    {
        return CustomUrlMap::mapCustomUrl(url);
    }
};

// The welcome screen reads the delegate's push channel (no channel: no notification can come)
// and writes numbers as the built-in texting service does.
class ApplicationWelcomeHooks : public WelcomeHooks
{
public:
    explicit ApplicationWelcomeHooks(AppDelegate *delegate) : m_delegate(delegate) {}

    bool remoteNotificationsEnabled() const override
    {
        // Either the delegate, once destroyed, or its push service may be missing; both cases
        // answer false.
        PushNotificationService *push = m_delegate ? m_delegate->pushService() : nullptr;
        return push && push->remoteNotificationsEnabled();
    }

    QString normalizedPhoneNumber(const QString &number) const override
    {
        // While the registry has no service under id 0, the number is only trimmed: " 555 0100 "
        // becomes "555 0100", with the inner space kept.
        const auto texting = ChatServiceManager::sharedInstance().chatServiceByServiceId(0);
        return texting ? texting->normalizedPhoneNumber(number) : number.trimmed();
    }

private:
    QPointer<AppDelegate> m_delegate;
};

} // namespace

void bindLaunchHooks(AppDelegate *delegate)
{
    EngineHooks::setShared(std::make_shared<ErrorHandlerEngineHooks>());
    RetrieverHooks::setShared(std::make_shared<DelegateRetrieverHooks>(delegate));
    SettingsOperationHooks::setShared(std::make_shared<ApplicationSettingsOperationHooks>());
    WelcomeHooks::setShared(std::make_shared<ApplicationWelcomeHooks>(delegate));
}

// The screen hooks copy the classes, so the argument may be a temporary, as the default one is.
// This must run before the chat-service registry restores its archives, because the registration
// at the end is what lets a Facebook service be made from its stored name.
void bindApplicationHooks(const ScreenClasses &classes)
{
    ScreenHooks::setShared(std::make_shared<ApplicationScreenHooks>(classes));
    ConversationHooks::setShared(std::make_shared<ApplicationConversationHooks>());
    LocationHooks::setShared(std::make_shared<ApplicationLocationHooks>());
    SettingsInitializerHooks::setShared(std::make_shared<ApplicationSettingsInitializerHooks>());
    SocialPoster::setShared(std::make_shared<SocialNetworkInvitationPoster>());
    // Before the registry restores its archives: the services above the engine, made by name.
    ChatServiceClasses::registerClass<FacebookChatService>(FacebookChatService::kServiceName);
}
