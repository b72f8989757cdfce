#include "Configuration.h"

#include <QtGlobal>

QString Configuration::value(const char *name, const QString &fallback)
{
    const QString overridden = qEnvironmentVariable(name);
    return overridden.isEmpty() ? fallback : overridden;
}

QString Configuration::productionServer()
{
    return value("KOLVO_PRODUCTION_SERVER", QStringLiteral("api.kolvo.net"));
}

QString Configuration::pushServer()
{
    return value("KOLVO_PUSH_SERVER", QStringLiteral("push.kolvo.net"));
}

QString Configuration::reachabilityHost()
{
    return value("KOLVO_REACHABILITY_HOST", QStringLiteral("www.kolvo.net"));
}

QString Configuration::clientDomain()
{
    return value("KOLVO_CLIENT_DOMAIN", QStringLiteral("kolvo.net"));
}

QString Configuration::retiredDomainWord()
{
    return value("KOLVO_RETIRED_DOMAIN_WORD", QStringLiteral("zarnikmail"));
}

QString Configuration::facebookApiKey()
{
    return value("KOLVO_FACEBOOK_API_KEY", QStringLiteral("3f1c9a7be2d04856a1b7c0e9d4f26a83"));
}

QString Configuration::facebookProxyUrl()
{
    return value("KOLVO_FACEBOOK_PROXY_URL",
                 facebookProxyUrlForServer(productionServer(), defaultApplicationPath()));
}

QString Configuration::facebookProxyUrlForServer(const QString &server,
                                                 const QString &applicationPath)
{
    return QStringLiteral("https://%1/%2/facebookproxy.aspx").arg(server, applicationPath);
}

QString Configuration::defaultApplicationPath()
{
    return QStringLiteral("RestWeb");
}

QString Configuration::apiKey()
{
    return value("KOLVO_API_KEY", QStringLiteral("k7Qm2xVd9R"));
}

QString Configuration::apiSigningKey()
{
    return value("KOLVO_API_SIGNING_KEY", QStringLiteral("Zp4wN8tL3cH"));
}

QString Configuration::servicePhoneNumber()
{
    return value("KOLVO_SERVICE_PHONE_NUMBER", QStringLiteral("+18885658861"));
}

QString Configuration::analyticsApplicationKey()
{
    return value("KOLVO_ANALYTICS_APPLICATION_KEY", QStringLiteral("KLV7QX2M9D4HTR8WBN3C"));
}

QString Configuration::analyticsUploadUrl()
{
    return value("KOLVO_ANALYTICS_UPLOAD_URL",
                 QStringLiteral("https://analytics.kolvo.net/v1/events"));
}
