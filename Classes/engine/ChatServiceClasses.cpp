/*
 * Keeps one process-wide map from service name to factory, guarded by a mutex, and builds services
 * from it. Registration stores a name's factory and hands the archive factory to KeyedArchive, so
 * one call covers services made by name and services restored from files. Building checks the name
 * and the dictionary first, then copies the factory out under the lock and runs it unlocked.
 */
#include "ChatServiceClasses.h"

#include <QHash>

#include <mutex>

namespace ChatServiceClasses {

namespace {

struct ServiceClassTable
{
    std::mutex mutex;
    QHash<QString, Factory> factories;
};

// Never freed: archives may be restored while the process exits.
ServiceClassTable &serviceClassTable()
{
    static auto *table = new ServiceClassTable;
    return *table;
}

} // namespace

void registerClass(const QString &serviceName, const QString &archiveClassName, Factory factory,
                   KeyedArchive::Factory archiveFactory)
{
    if (!isPlainWord(serviceName) || !factory)
        return;
    {
        ServiceClassTable &table = serviceClassTable();
        std::lock_guard lock(table.mutex);
        table.factories.insert(serviceName, std::move(factory));
    }
    if (!archiveClassName.isEmpty() && archiveFactory)
        KeyedArchive::registerClass(archiveClassName, std::move(archiveFactory));
}

bool isPlainWord(const QString &serviceName)
{
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9]{1,40}$"));
    return word.match(serviceName).hasMatch();
}

bool isAcceptableServiceObject(const QVariantMap &serviceObject)
{
    // At most nine digits, so the value fits an int and the toInt() in make() cannot overflow:
    // 999999999 is below INT_MAX.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,9}$"));
    return decimal.match(serviceObject.value(QStringLiteral("id")).toString()).hasMatch();
}

bool hasClass(const QString &serviceName)
{
    ServiceClassTable &table = serviceClassTable();
    std::lock_guard lock(table.mutex);
    return table.factories.contains(serviceName);
}

std::shared_ptr<ChatService> make(const QString &serviceName, const QVariantMap &serviceObject)
{
    if (!isPlainWord(serviceName) || !isAcceptableServiceObject(serviceObject))
        return nullptr;
    // The built-in service is made by the registry alone.
    if (serviceObject.value(QStringLiteral("id")).toString().toInt() == 0)
        return nullptr;
    Factory factory;
    {
        ServiceClassTable &table = serviceClassTable();
        std::lock_guard lock(table.mutex);
        // An unknown name yields an empty function, which gives null below. The copy lets the
        // factory run without the lock; one that called hasClass() or make() would otherwise
        // deadlock.
        factory = table.factories.value(serviceName);
    }
    return factory ? factory(serviceObject) : nullptr;
}

} // namespace ChatServiceClasses
