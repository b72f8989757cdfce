#pragma once

#include <QString>
#include <QVariantMap>

// A signed request to the service's API. The class keeps the values that every request starts
// from: the default parameters sent with each request, and the default server and application
// path. They are written from the main thread and from the network thread, so each access is
// locked and readers get copies.
class ApiRequest
{
public:
    static QVariantMap defaultParameters();
    static QString defaultParameter(const QString &name);
    // A null value removes the parameter.
    static void setDefaultParameter(const QString &name, const QString &value);
    static void removeDefaultParameter(const QString &name);

    static QString defaultServer();
    static void setDefaultServer(const QString &server);
    static QString defaultApplicationPath();
    static void setDefaultApplicationPath(const QString &path);

    // Forgets every class default (tests).
    static void resetClassDefaults();
};
