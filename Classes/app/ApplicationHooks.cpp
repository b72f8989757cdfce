#include "ApplicationHooks.h"

#include "Classes/engine/MessageDeleter.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsInitializer.h"
#include "Classes/shell/sync/SettingsInitializerHooks.h"
#include "Classes/store/QZProductMgr.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/Navigator.h"

#include <QObject>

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
        auto *alert =
            new AlertView(title, message, delegate.get(), buttons.value(0), buttons.mid(1));
        if (delegate)
            QObject::connect(alert, &QObject::destroyed, [delegate] {});
        alert->show();
    }

    void openURL(const QString &url) override { Navigator::sharedInstance().openURL(url); }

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
        Retriever::retriever()->addToQueue();
        Sender::sender()->addToQueue();
    }
};

} // namespace

void bindApplicationHooks(const ScreenClasses &classes)
{
    ScreenHooks::setShared(std::make_shared<ApplicationScreenHooks>(classes));
    SettingsInitializerHooks::setShared(std::make_shared<ApplicationSettingsInitializerHooks>());
    Settings::setOperationHooks(std::make_shared<ApplicationSettingsOperationHooks>());
}
