/*
 * Builds page addresses in two steps: a site comes from the environment or a default, then a fixed
 * path is appended and the result passes one shared check before it is handed out. The environment
 * is read again on each call, so nothing is cached here.
 */
#include "SettingsPages.h"

#include "Classes/shell/settings/Configuration.h"

namespace {

QString siteEntry(const char *name, const QString &fallback)
{
    QString site = qEnvironmentVariable(name);
    // A variable that is set but empty counts as unset.
    if (site.isEmpty())
        site = fallback;
    // The page paths begin with a slash, so a site ending in "//" loses both here and the joined
    // address has just one.
    while (site.endsWith(u'/'))
        site.chop(1);
    return site;
}

QUrl settingsPageOnSite(const QString &site, const QString &path)
{
    const QUrl url(site + path);
    return SettingsPages::isAllowedPage(url) ? url : QUrl();
}

} // namespace

namespace SettingsPages {

QString webSite()
{
    return siteEntry("KOLVO_WEB_SITE",
                     QStringLiteral("https://www.") + Configuration::clientDomain());
}

QString coverageSite()
{
    return siteEntry("KOLVO_COVERAGE_SITE", QStringLiteral("https://www.kolvo.net"));
}

QString supportSite()
{
    return siteEntry("KOLVO_SUPPORT_SITE",
                     QStringLiteral("https://support.") + Configuration::clientDomain());
}

QUrl termsPage()
{
    return settingsPageOnSite(webSite(), QStringLiteral("/terms.html"));
}

QUrl privacyPage()
{
    return settingsPageOnSite(webSite(), QStringLiteral("/privacy.html"));
}

QUrl coveragePage()
{
    return settingsPageOnSite(coverageSite(), QStringLiteral("/int.html"));
}

QUrl supportPage()
{
    return settingsPageOnSite(supportSite(), QStringLiteral("/helptopics"));
}

bool isAllowedPage(const QUrl &url)
{
    // QUrl keeps the scheme in lower case, so "HTTPS" passes the comparison too.
    return url.isValid() && !url.host().isEmpty() && url.scheme() == QStringLiteral("https");
}

} // namespace SettingsPages
