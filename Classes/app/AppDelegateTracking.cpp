// The application delegate's conversion reports and its calls into the outside SDKs.

#include "AppDelegate.h"

#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/ConversionReporter.h"
#include "platform/services/OfferWall.h"
#include "platform/services/SharingKit.h"

#include <QTimer>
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

} // namespace

// fluentTrackingUrl and reportConversionLaunch both take their identifier from here, so the two
// reports of one installation carry the same value. An empty stored text counts as none and is
// replaced.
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
    // Only this first report depends on the client name; the conversion reporter, the offer wall
    // and the tracking session start for every client once tracking is enabled.
    if (Settings::sharedInstance().clientName() == kTrackedClientName) {
        const QUrl url = fluentTrackingUrl();
        // fluentTrackingUrl answers an empty, hence invalid, address when the configured one is
        // refused. The upload is then skipped and the remaining reports still go out.
        if (url.isValid())
            uploadFluentTracking(url);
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
    // Replaces whatever path the configured address had; only its scheme, host and other parts
    // carry over.
    url.setPath(u"/conversion_uploader"_s);
    QUrlQuery query;
    query.addQueryItem(u"appid"_s, appStoreIdentifier());
    // Despite the key's name, the value is the random installation identifier, not one of the
    // device.
    query.addQueryItem(u"udid"_s, installationIdentifier());
    query.addQueryItem(u"device"_s, Device::current().model());
    query.addQueryItem(u"app_version"_s, Settings::sharedInstance().clientVersion());
    query.addQueryItem(u"event"_s, u"Launch"_s);
    // The query is already percent-encoded, a space in the model being "%20", so strict mode takes
    // it as it stands without trying to correct it.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

void AppDelegate::uploadFluentTracking(const QUrl &url)
{
    // Finished uploads are pruned only when a new one starts, so the last ones stay in the list
    // until then or until the delegate goes. Uploads in flight must stay, because erasing one
    // destroys it.
    std::erase_if(m_trackingUploads, [](const std::unique_ptr<FluentTrackingUpload> &upload) {
        return upload->isFinished();
    });
    auto upload = std::make_unique<FluentTrackingUpload>(url);
    upload->start();
    // Moving the pointer into the list does not move the upload itself, so one already started
    // keeps its address even when the vector grows.
    m_trackingUploads.push_back(std::move(upload));
}

void AppDelegate::reportConversionLaunch()
{
    ConversionReporter &reporter = ConversionReporter::sharedInstance();
    // Configured right away, ahead of the report queued below, so the address and identifier are
    // set by the time it is sent.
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
    // The address has to be set before connect, which is given only the application id.
    offerWall.configure(Configuration::offerWallUrl());
    offerWall.connect(Configuration::offerWallApplicationId());
}

void AppDelegate::logOutOfSharingServices()
{
    SharingKit::sharedInstance().logOutOfAllServices();
}

void AppDelegate::reportConversionOpenURL(const QUrl &url)
{
    // Links are passed on unfiltered; handleOpenURL calls this for every address that is not
    // empty.
    ConversionReporter::sharedInstance().handleLaunchUrl(url);
}
