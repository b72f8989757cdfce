#include "ScreenHooks.h"

#include <QDebug>

#include <mutex>

namespace {

struct Slot
{
    std::mutex mutex;
    std::shared_ptr<ScreenHooks> hooks;
};

// Never freed: services released while the process exits still unmap their URLs through it.
Slot &slot()
{
    static auto *bound = new Slot;
    return *bound;
}

} // namespace

void ScreenHooks::showAlert(const QString &title, const QString &message, const QStringList &,
                            std::function<void(int)>)
{
    qWarning().noquote() << "Alert without screens:" << title << message;
}

void ScreenHooks::openURL(const QString &url)
{
    qWarning().noquote() << "URL without screens:" << url;
}

void ScreenHooks::setShared(std::shared_ptr<ScreenHooks> hooks)
{
    std::lock_guard lock(slot().mutex);
    slot().hooks = std::move(hooks);
}

std::shared_ptr<ScreenHooks> ScreenHooks::shared()
{
    std::lock_guard lock(slot().mutex);
    if (!slot().hooks)
        slot().hooks = std::make_shared<ScreenHooks>();
    return slot().hooks;
}
