#pragma once

#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/services/AdNetworkSdk.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/fakeservice/FakeService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

// A screen fixture whose banner slot is served by a banner network on this machine: "AdNetworks"
// is "smaato", whose banner endpoint answers a picture and the address of a landing page, over
// HTTPS with an authority the test process trusts (KOLVO_AD_SERVER points at it). The ad manager
// and the networks' SDKs start afresh and are gone, with the screens, before the service stops.
template <class ScreenFixture> class AdSlotFixture : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        ASSERT_TRUE(service.startWithCertificate(authority.serverIdentity()));
        qputenv("KOLVO_AD_SERVER", QStringLiteral("127.0.0.1:%1")
                                       .arg(QUrl(service.urlForPath(QStringLiteral("/"))).port())
                                       .toUtf8());
        FakeService::Reply page;
        page.contentType = "text/html; charset=utf-8";
        page.body = "<html><head><title>Offer</title></head><body>The offer</body></html>";
        service.setReply(QStringLiteral("/landing"), page);
        AdNetworkSdk::resetForTesting();
        QzAdManager::resetSharedInstanceForTesting();
        Settings::sharedInstance().setInitializedSettings(
            {{QStringLiteral("AdNetworks"), QStringLiteral("smaato")}});
    }

    void TearDown() override
    {
        resetScreens();
        QzAdManager::resetSharedInstanceForTesting();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AdNetworkSdk::resetForTesting();
        qunsetenv("KOLVO_AD_SERVER");
        service.stop();
        ScreenFixture::TearDown();
    }

    // The address of the landing page the service serves.
    QString landingUrl() const { return service.urlForPath(QStringLiteral("/landing")); }

    // A network's banner answer, `delayMs` late: the picture as PNG and the landing address.
    static FakeService::Reply bannerReply(const QImage &picture, const QString &landing,
                                          int delayMs = 0)
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        FakeService::Reply reply;
        reply.contentType = "application/json";
        reply.delayMs = delayMs;
        reply.body = QJsonDocument(QJsonObject{{QStringLiteral("picture"),
                                                QString::fromLatin1(png.toBase64())},
                                               {QStringLiteral("landing"), landing}})
                         .toJson();
        return reply;
    }

    TrustedAuthority authority;
    FakeService service;
};
