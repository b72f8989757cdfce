/*
 * Drives the client's initialise, upload and download operations against the fixture's service
 * object and compares the results on both sides. Each test starts signed in with a fresh product
 * catalogue. Operations are started with main(), and their results are read after drain(). The
 * first test follows server values into Settings and the product catalogue. The second sends a
 * profile up, blanks the local copy and downloads it again, so the final values must have come
 * from the service.
 */
#include "LocalAccountFixture.h"

#include "Classes/shell/sync/SettingsInitializer.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "Classes/shell/sync/UserDataInitializer.h"
#include "Classes/store/QZProductMgr.h"

#include <gtest/gtest.h>

// The client's settings operations against the local service that ./run.sh starts, through the
// real request path and the application's bindings.
class LocalSettingsTest : public LocalAccountFixture
{
protected:
    void SetUp() override
    {
        LocalAccountFixture::SetUp();
        QZProductMgr::registerArchiveClasses();
        QZProductMgr::resetSharedInstanceForTesting();
        service.addAccount({kNumber, kToken, {}});
        // A fatal assertion inside startAs() returns from startAs() alone; the wrapper makes
        // SetUp() stop as well, and the test body is then skipped.
        ASSERT_NO_FATAL_FAILURE(startAs(kNumber, kToken));
        drain();
    }

    void TearDown() override
    {
        // The catalogue singleton is dropped first, so the next test cannot see this one's
        // products.
        QZProductMgr::resetSharedInstanceForTesting();
        LocalAccountFixture::TearDown();
    }

    // A null product gives an empty list, so a missing product shows up as a failed comparison and
    // not as a crash.
    static QStringList itemNames(const QZProductMgr::ProductPtr &product)
    {
        QStringList names;
        if (product) {
            for (const auto &item : product->productItems())
                names << item->itemName();
        }
        return names;
    }

    const QString kNumber = u"+15550001111"_s;
    const QString kToken = u"local-token"_s;
};

TEST_F(LocalSettingsTest, SettingsAreInitialisedFromTheLocalService)
{
    Settings &settings = Settings::sharedInstance();
    // The request must be outstanding at first, or the later check for false would prove nothing
    // about the operation.
    ASSERT_TRUE(settings.needInitializeSettingsRequest());
    SettingsInitializer::settingsInitializer()->main();
    drain();

    EXPECT_FALSE(settings.needInitializeSettingsRequest());
    EXPECT_EQ(settings.getInitializedSettingForKey(u"NumberFromCountry"_s), u"US"_s);
    EXPECT_EQ(settings.getInitializedSettingForKey(u"QZContactIPhone"_s), u"+15550000000"_s);
    EXPECT_EQ(settings.getInitializedSettingForKey(u"TwitterContactPhone"_s), u"+40404"_s);
    EXPECT_EQ(settings.getInitializedSettingForKey(u"LocationDistance"_s), u"500"_s);
    EXPECT_EQ(settings.getInitializedSettingForKey(u"LocationTimer"_s), u"300"_s);
    EXPECT_EQ(settings.getInitializedSettingForKey(u"ServiceName"_s), u"Kolvo local service"_s);
    EXPECT_FALSE(settings.enableInAppTracking());
    EXPECT_EQ(settings.dialingCodes().value(u"GB"_s), u"44"_s);
    EXPECT_EQ(settings.dialingCodes().value(u"US"_s), u"1"_s);
    // Two codes are spelled out above; the size catches lost or additional entries among the rest.
    EXPECT_EQ(settings.dialingCodes().size(), 6);
    // Still at the local service.
    EXPECT_EQ(settings.defaultServer(), u"127.0.0.1:%1"_s.arg(service.port()));

    QZProductMgr &catalogue = QZProductMgr::sharedInstance();
    // QStringList equality includes order, so the catalogue must keep this sequence as well as
    // these ids.
    EXPECT_EQ(catalogue.productIds(),
              (QStringList{LocalService::kAdFreeProductId, LocalService::kSoundProductId,
                           LocalService::kThemeProductId}));
    EXPECT_EQ(itemNames(catalogue.getProduct(LocalService::kThemeProductId)),
              QStringList{u"Aurora"_s});
    EXPECT_EQ(itemNames(catalogue.getProduct(LocalService::kSoundProductId)),
              (QStringList{u"Bright Chime"_s, u"Soft Chime"_s, u"Triple Chime"_s}));
    const auto adFree = catalogue.getProduct(LocalService::kAdFreeProductId);
    // The null check has to come first: adFree is dereferenced next, and itemNames() would also
    // return an empty list for null.
    ASSERT_NE(adFree, nullptr);
    EXPECT_TRUE(adFree->isSubscription());
    EXPECT_TRUE(itemNames(adFree).isEmpty());
    EXPECT_TRUE(settings.productsStale());
    // The stored catalogue is the new one.
    const auto stored = QZProductMgr::restoreProducts();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->productIds(), catalogue.productIds());
}

TEST_F(LocalSettingsTest, UploadedProfileComesBackWithTheUserData)
{
    Settings &settings = Settings::sharedInstance();
    // The apostrophe checks that the name survives the encoding in both directions.
    settings.setFirstName(u"Ann O'Neil"_s);
    settings.setLastName(u"Lee"_s);
    settings.setGender(u"F"_s);
    settings.setCountry(u"GB"_s);
    settings.setZipcode(u"SW1"_s);
    settings.setBirthdate(u"01/02/1990"_s);
    settings.setDistanceUnitOfMeasure(u"km"_s);
    settings.setPreviewMode(true);
    settings.setAway(true);
    settings.setAwayMessageText(u"Out"_s);
    // The address goes in as pending and not as the email, so email() can show that the upload's
    // reply moved it across.
    settings.setPendingEmail(u"ann@example.com"_s);
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->main();
    drain();
    // The echo confirmed the pending address.
    EXPECT_EQ(settings.email(), u"ann@example.com"_s);
    EXPECT_TRUE(settings.pendingEmail().isEmpty());
    // Read from the service's own record, which shows that the upload arrived.
    EXPECT_EQ(service.storedProfile(kNumber).value(u"first_name"_s), u"Ann O'Neil"_s);

    // These nine setters share one signature and can be called through a member pointer; the two
    // booleans need their own calls below. Without this blanking the final checks would pass on
    // the values set above.
    for (const auto setter :
         {&Settings::setFirstName, &Settings::setLastName, &Settings::setGender,
          &Settings::setCountry, &Settings::setZipcode, &Settings::setBirthdate,
          &Settings::setDistanceUnitOfMeasure, &Settings::setAwayMessageText, &Settings::setEmail})
        (settings.*setter)(QString());
    settings.setPreviewMode(false);
    settings.setAway(false);
    UserDataInitializer::userDataInitializer()->main();
    drain();

    EXPECT_EQ(settings.firstName(), u"Ann O'Neil"_s);
    EXPECT_EQ(settings.lastName(), u"Lee"_s);
    EXPECT_EQ(settings.gender(), u"F"_s);
    EXPECT_EQ(settings.country(), u"GB"_s);
    EXPECT_EQ(settings.zipcode(), u"SW1"_s);
    EXPECT_EQ(settings.birthdate(), u"01/02/1990"_s);
    EXPECT_EQ(settings.distanceUnitOfMeasure(), u"km"_s);
    EXPECT_EQ(settings.awayMessageText(), u"Out"_s);
    EXPECT_EQ(settings.email(), u"ann@example.com"_s);
    // Both flags were set to false before the download, so true can only come from the stored
    // profile.
    EXPECT_TRUE(settings.previewMode());
    EXPECT_TRUE(settings.away());
}
