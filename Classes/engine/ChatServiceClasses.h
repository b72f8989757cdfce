#pragma once

#include "ChatService.h"
#include "platform/foundation/ArchiveCoder.h"
#include "platform/foundation/KeyedArchive.h"

#include <QRegularExpression>
#include <QString>
#include <QVariantMap>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

// The fixed table of chat-service classes that a service entry of the server may be made as, by
// its name: the entry named "Facebook" becomes the class registered under "Facebook". Only names
// in the table are made; anything else (an unknown name, a name that is not one plain word, an id
// that is not a plain number or that names the built-in service 0) makes nothing. The engine fills
// the table with its own classes; the application adds the classes the engine cannot see (they
// live above it) at launch, before the registry restores its archives, and the same call makes
// their archives restorable.
//
// Main thread for registration; make() and the archive factories may run on any thread.
namespace ChatServiceClasses {

using Factory = std::function<std::shared_ptr<ChatService>(const QVariantMap &serviceObject)>;

// Adds (or replaces) the class made for `serviceName`; `archiveClassName` is the name its
// archives carry.
void registerClass(const QString &serviceName, const QString &archiveClassName, Factory factory,
                   KeyedArchive::Factory archiveFactory);

// A new service of the class registered for the name, with the dictionary and its action URLs
// mapped; null when the table has no such class or the dictionary is refused.
std::shared_ptr<ChatService> make(const QString &serviceName, const QVariantMap &serviceObject);
bool hasClass(const QString &serviceName);
// One word of letters and digits, the only shape of a name looked up in the table.
bool isPlainWord(const QString &serviceName);
// A dictionary a service may be made of: its "id" is a plain decimal number.
bool isAcceptableServiceObject(const QVariantMap &serviceObject);

// Builds a T from its archived fields; a dictionary that is missing, or whose "id" is not a plain
// number, is refused (a garbled id would read as 0 and take the built-in service's place).
template <typename T> KeyedArchive::Factory archiveFactoryFor()
{
    return [](const ArchiveCoder &coder) -> ArchivablePtr {
        const QVariant object = coder.decodeVariantForKey(QStringLiteral("serviceObject"));
        if (object.typeId() != QMetaType::QVariantMap || !isAcceptableServiceObject(object.toMap()))
            return nullptr;
        auto service = ChatService::create<T>(object.toMap());
        const qint64 count =
            coder.decodeInt64ForKey(QStringLiteral("number_of_successful_connections"));
        service->setNumberOfSuccessfulConnections(int(std::clamp<qint64>(count, 0, INT_MAX)));
        return service;
    };
}

// Registers T for the name with its own archive class name.
template <typename T> void registerClass(const QString &serviceName)
{
    registerClass(
        serviceName, T::kArchiveClassName,
        [](const QVariantMap &object) -> std::shared_ptr<ChatService> {
            return ChatService::create<T>(object);
        },
        archiveFactoryFor<T>());
}

} // namespace ChatServiceClasses
