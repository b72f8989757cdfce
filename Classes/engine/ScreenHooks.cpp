/*
 * Gives the unbound hooks their behaviour, which is to log alerts and URLs as warnings, and keeps
 * the bound set in a HookSlot that setShared() fills and shared() reads.
 */
#include "ScreenHooks.h"

#include <QDebug>

#include "platform/foundation/HookSlot.h"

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
    HookSlot<ScreenHooks>::instance().set(std::move(hooks));
}

std::shared_ptr<ScreenHooks> ScreenHooks::shared()
{
    return HookSlot<ScreenHooks>::instance().getOrDefault();
}
