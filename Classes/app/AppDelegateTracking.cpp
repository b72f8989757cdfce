// The application delegate's conversion reports and its calls into the outside SDKs.

#include "AppDelegate.h"

#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/services/ConversionReporter.h"
#include "platform/services/OfferWall.h"
#include "platform/services/SharingKit.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"

#include <QEventLoop>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QString conversionTrackerEndpoint()
{
    return Configuration::conversionTrackerUrl();
}

QString appStoreIdentifier()
{
    return Configuration::appStoreIdentifier();
}

// The client name of the product whose launches the outside tracker counts.
const QString kTrackedClientName = u"Zarnik"_s;

// A report that hangs must not keep the process alive at exit.
constexpr int kTrackingTransferTimeoutMs = 15000;

} // namespace

QString AppDelegate::installationIdentifier()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    QString identifier = defaults.stringForKey(kInstallationIdentifierKey);
    if (identifier.isEmpty()) {
        identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        defaults.setString(kInstallationIdentifierKey, identifier);
    }
    return identifier;
}

void AppDelegate::doTracking(bool enable)
{
    // Every outside report waits for the user's consent.
    if (!enable)
        return;
    if (Settings::sharedInstance().clientName() == kTrackedClientName) {
        const QUrl url = fluentTrackingUrl();
        if (url.isValid()) {
            if (m_trackingUpload.joinable())
                m_trackingUpload.join();
            m_trackingUpload = std::thread([url] { uploadFluentTracking(url); });
        }
    }
    reportConversionLaunch();
    connectOfferWall();
    InAppTrackingController::sharedInstance().startSession();
}

QUrl AppDelegate::fluentTrackingUrl() const
{
    QUrl url(conversionTrackerEndpoint());
    if (url.scheme() != u"https"_s || url.host().isEmpty()) {
        qWarning() << "AppDelegate: the conversion tracker's address is not an https address";
        return {};
    }
    url.setPath(u"/conversion_uploader"_s);
    QUrlQuery query;
    query.addQueryItem(u"appid"_s, appStoreIdentifier());
    query.addQueryItem(u"udid"_s, installationIdentifier());
    query.addQueryItem(u"device"_s, Device::current().model());
    query.addQueryItem(u"app_version"_s, Settings::sharedInstance().clientVersion());
    query.addQueryItem(u"event"_s, u"Launch"_s);
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

bool AppDelegate::uploadFluentTracking(const QUrl &url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTrackingTransferTimeoutMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const bool succeeded = reply->error() == QNetworkReply::NoError &&
                           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    reply->deleteLater();
    if (succeeded)
        qInfo() << "Successfully uploaded tracking information to the conversion tracker";
    else
        qInfo() << "Failed to upload tracking information to the conversion tracker";
    return succeeded;
}

void AppDelegate::reportConversionLaunch()
{
    ConversionReporter &reporter = ConversionReporter::sharedInstance();
    reporter.configure(Configuration::conversionReporterUrl(), installationIdentifier());
    reporter.setLoggingEnabled(true);
    // The report goes on the next turn of the event loop, after the launch.
    QTimer::singleShot(0, this, [] {
        ConversionReporter::sharedInstance().reportLaunch({{u"amount"_s, u"0.99"_s},
                                                           {u"currency"_s, u"USD"_s},
                                                           {u"units"_s, u"1"_s},
                                                           {u"bounce"_s, u"false"_s}});
    });
}

void AppDelegate::connectOfferWall()
{
    OfferWall &offerWall = OfferWall::sharedInstance();
    offerWall.configure(Configuration::offerWallUrl());
    offerWall.connect(Configuration::offerWallApplicationId());
}

void AppDelegate::logOutOfSharingServices()
{
    SharingKit::sharedInstance().logOutOfAllServices();
}

void AppDelegate::reportConversionOpenURL(const QUrl &url)
{
    ConversionReporter::sharedInstance().handleLaunchUrl(url);
}
