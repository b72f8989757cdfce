/*
 * Holds the class-wide request defaults in one lazily created record, guarded by one mutex. Every
 * accessor fetches the record, locks it and copies a value in or out, so no reference to the
 * shared data leaves the lock.
 */
#include "ApiRequest.h"

#include <mutex>

namespace {

struct ClassDefaults
{
    std::mutex mutex;
    QVariantMap parameters;
    QString server;
    QString applicationPath;
};

ClassDefaults &classDefaults()
{
    // Created on first use, which C++ makes thread-safe, and never deleted, so threads still
    // running at exit can go on using it.
    static auto *defaults = new ClassDefaults;
    return *defaults;
}

} // namespace

QVariantMap ApiRequest::defaultParameters()
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    return d.parameters;
}

QString ApiRequest::defaultParameter(const QString &name)
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    return d.parameters.value(name).toString();
}

void ApiRequest::setDefaultParameter(const QString &name, const QString &value)
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    // Only a null string removes the entry; an empty string that is not null is stored as a value.
    if (value.isNull())
        d.parameters.remove(name);
    else
        d.parameters.insert(name, value);
}

void ApiRequest::removeDefaultParameter(const QString &name)
{
    // Takes no lock here, because setDefaultParameter() locks the same mutex and it is not
    // recursive.
    setDefaultParameter(name, QString());
}

QString ApiRequest::defaultServer()
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    return d.server;
}

void ApiRequest::setDefaultServer(const QString &server)
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    d.server = server;
}

QString ApiRequest::defaultApplicationPath()
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    return d.applicationPath;
}

void ApiRequest::setDefaultApplicationPath(const QString &path)
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    d.applicationPath = path;
}

void ApiRequest::resetClassDefaults()
{
    auto &d = classDefaults();
    std::lock_guard lock(d.mutex);
    d.parameters.clear();
    d.server.clear();
    d.applicationPath.clear();
}
