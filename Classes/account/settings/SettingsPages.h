#pragma once

#include <QString>
#include <QUrl>

// The web pages of the settings screens and where they live. Each site is a configuration entry
// that an environment variable replaces (a whole origin, "https://host[:port]"):
// - the product's web site, KOLVO_WEB_SITE, by default "https://www." and the product's domain
//   (Settings::clientDomain): the terms of use ("/terms.html") and the privacy policy
//   ("/privacy.html");
// - the coverage site, KOLVO_COVERAGE_SITE, by default "https://www.kolvo.net", a fixed value
//   apart from the product's domain: the international coverage page ("/int.html");
// - the support site, KOLVO_SUPPORT_SITE, by default "https://support." and the product's domain:
//   the help topics ("/helptopics").
// Pages are fetched over https only: an entry of any other form gives an empty page address, and
// the screen that would show it loads nothing.
namespace SettingsPages {

QString webSite();
QString coverageSite();
QString supportSite();

QUrl termsPage();
QUrl privacyPage();
QUrl coveragePage();
QUrl supportPage();

// Whether a page address is one the settings screens load: https with a host.
bool isAllowedPage(const QUrl &url);

} // namespace SettingsPages
