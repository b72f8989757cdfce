/*
 * Supplies the client's addresses, keys and ids, nearly all through value(), which looks in the
 * process environment and falls back to a built-in text. Some fallbacks are composed from other
 * values here, so overriding the production server or the ad server also moves the addresses
 * derived from it. Nothing is kept between calls, and an override is returned as it stands.
 */
#include "Configuration.h"

#include <QtGlobal>

QString Configuration::value(const char *name, const QString &fallback)
{
    // An unset variable and one set to an empty text count alike, so a built-in value cannot be
    // switched off by emptying its variable.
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

QString Configuration::caCertificatesFile()
{
    return value("KOLVO_CA_CERTIFICATES", QString());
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
    return value("KOLVO_FACEBOOK_API_KEY", QStringLiteral("3f13eb4147ac11de79f42a4b1b4e9845"));
}

QString Configuration::facebookProxyUrl()
{
    // The fallback follows KOLVO_PRODUCTION_SERVER, so redirecting the server moves the proxy page
    // as well, unless this variable is set itself.
    return value("KOLVO_FACEBOOK_PROXY_URL",
                 facebookProxyUrlForServer(productionServer(), defaultApplicationPath()));
}

QString Configuration::facebookProxyUrlForServer(const QString &server,
                                                 const QString &applicationPath)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the server's text
    // would not be replaced. Chained calls would not keep that rule.
    return QStringLiteral("https://%1/%2/facebookproxy.aspx").arg(server, applicationPath);
}

QString Configuration::socialNetworkUrl()
{
    return value("KOLVO_SOCIAL_NETWORK_URL", QStringLiteral("https://social.kolvo.net/api"));
}

QString Configuration::defaultApplicationPath()
{
    // Not read from the environment, unlike its neighbours.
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

QString Configuration::conversionTrackerUrl()
{
    return value("KOLVO_CONVERSION_TRACKER_URL", QStringLiteral("https://tracking.kolvo.net"));
}

QString Configuration::appStoreIdentifier()
{
    return value("KOLVO_APP_STORE_ID", QStringLiteral("310633997"));
}

QString Configuration::conversionReporterUrl()
{
    return value("KOLVO_CONVERSION_REPORTER_URL",
                 QStringLiteral("https://conversions.kolvo.net/v1/launch"));
}

QString Configuration::offerWallUrl()
{
    return value("KOLVO_OFFER_WALL_URL", QStringLiteral("https://offers.kolvo.net/v1/connect"));
}

QString Configuration::adServer()
{
    return value("KOLVO_AD_SERVER", QStringLiteral("ads.kolvo.net"));
}

QString Configuration::adBannerUrl(const QString &providerWord)
{
    // Hyphens become underscores because a shell cannot assign a variable with a hyphen in its
    // name. The word "iad", for example, gives KOLVO_AD_IAD_URL.
    const QString name =
        QStringLiteral("KOLVO_AD_%1_URL").arg(providerWord.toUpper().replace(u'-', u'_'));
    // The temporary byte array lives until the end of the whole expression, so the pointer stays
    // valid while value() runs. The fallback keeps the provider word in its original case and with
    // its hyphens; only the variable's name is altered.
    return value(name.toLatin1().constData(),
                 QStringLiteral("https://%1/ads/%2/banner").arg(adServer(), providerWord));
}

QString Configuration::somaPublisherId()
{
    return value("KOLVO_SOMA_PUBLISHER_ID", QStringLiteral("923867039"));
}

QString Configuration::somaAdSpaceId()
{
    return value("KOLVO_SOMA_ADSPACE_ID", QStringLiteral("65734215"));
}

QString Configuration::mobclixApplicationId()
{
    return value("KOLVO_MOBCLIX_APPLICATION_ID",
                 QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
}

QString Configuration::offerWallApplicationId()
{
    return value("KOLVO_OFFER_WALL_APPLICATION_ID",
                 QStringLiteral("5d1c6e2a-8f3b-4c7d-9a1e-0b2f4c6d8e10"));
}

QString Configuration::applicationStoreUrl()
{
    return value("KOLVO_APP_STORE_URL", QStringLiteral("https://kolvo.net/download"));
}

QString Configuration::microblogPostUrl()
{
    return value("KOLVO_MICROBLOG_POST_URL",
                 QStringLiteral("https://share.kolvo.net/microblog/post"));
}
