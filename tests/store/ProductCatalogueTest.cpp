/*
 * Tests a product catalogue: filled from a parsed XML settings reply, stored as an archive in the
 * user defaults, read back after a simulated relaunch, queried, sorted and read from a second
 * thread during refills. The tests work mainly on the shared QZProductMgr, which the fixture
 * resets around each one, so that state left by one test does not reach the next. Damaged stores
 * are imitated by forged archivable classes that borrow the real archive names but write whatever
 * fields a case needs. Such bytes go into the defaults under "qzProductMgr" before a relaunch,
 * since the stored value is read when the shared instance is made again.
 */
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/store/QZProductMgr.h"
#include "platform/foundation/ArchiveCoder.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// An initialize_settings reply as the server sends it, with every category, a product whose id
// comes twice and a product without an id.
const QByteArray kSettingsReply = R"(<?xml version="1.0" encoding="utf-8"?>
<reply>
 <number_from_country_list>GB</number_from_country_list>
 <products>
  <product id="adfree12" category="adfree" thumbnailUrl="">
   <isSubscription>true</isSubscription><subscriptionPeriod>12</subscriptionPeriod></product>
  <product id="adfree1" category="adfree" thumbnailUrl="https://cdn.test/a.png">
   <isSubscription>true</isSubscription><subscriptionPeriod>1</subscriptionPeriod></product>
  <product id="ocean" category="theme" thumbnailUrl="https://cdn.test/o.png">
   <isSubscription>false</isSubscription><subscriptionPeriod>0</subscriptionPeriod>
   <themes><theme name="Ocean" mediaPreviewUrl="https://cdn.test/o1.png"/>
           <theme name="Ocean Night" mediaPreviewUrl="https://cdn.test/o2.png"/></themes></product>
  <product id="chimes" category="sound" thumbnailUrl="">
   <sounds><sound name="Chime" mediaPreviewUrl="chime.caf"/></sounds></product>
  <product id="ln_gb" category="localnumber" thumbnailUrl=""><country>GB</country></product>
  <product id="chimes" category="sound" thumbnailUrl="https://cdn.test/c2.png">
   <sounds><sound name="Chime" mediaPreviewUrl="chime.caf"/>
           <sound name="Bell" mediaPreviewUrl="bell.caf"/></sounds></product>
  <product category="theme" thumbnailUrl="https://cdn.test/x.png"/>
 </products>
</reply>)";

// Here processResponse is expected to return false, and the parsed tree is then fetched from the
// response itself. The check is an EXPECT because the ASSERT macros cannot be used in a function
// that returns a value.
QVariantMap replyRoot(const QByteArray &xml)
{
    AppXMLResponse response;
    EXPECT_FALSE(response.processResponse(nullptr, xml));
    return response.rootObject();
}

// The names keep the order of the items, so comparing the list with an expected one also checks
// the sequence.
QStringList itemNames(const QZProduct &product)
{
    QStringList names;
    for (const auto &item : product.productItems())
        names.append(item->itemName());
    return names;
}

// Stands in for a stored product whose fields an older or damaged store wrote.
class ForgedProduct : public Archivable
{
public:
    explicit ForgedProduct(QVariantMap fields) : m_fields(std::move(fields)) {}
    // Borrowing the name of the real class makes the archive claim to hold a QZProduct, so reading
    // it back goes through the decoding of that class.
    QString archiveClassName() const override { return QZProduct::kArchiveClassName; }
    void encodeWithCoder(ArchiveCoder &coder) const override
    {
        // Each map entry is written under its own key. A field left out of the map is missing from
        // the archive, which is how a test imitates a store that lacks it.
        for (const auto &[key, value] : m_fields.asKeyValueRange())
            coder.encodeVariant(value, key);
    }

private:
    QVariantMap m_fields;
};

// The stored catalogue with fields of our choosing.
class ForgedManager : public Archivable
{
public:
    explicit ForgedManager(QVariantMap fields) : m_fields(std::move(fields)) {}
    QString archiveClassName() const override { return QZProductMgr::kArchiveClassName; }
    void encodeWithCoder(ArchiveCoder &coder) const override
    {
        for (const auto &[key, value] : m_fields.asKeyValueRange())
            coder.encodeVariant(value, key);
    }

private:
    QVariantMap m_fields;
};

// Builds the bytes as they would lie in the user defaults. The classes are registered before
// archiving, so the helper does not depend on an earlier call having done so.
QByteArray forgedCatalogueArchive(const QVariantMap &fields)
{
    QZProductMgr::registerArchiveClasses();
    return KeyedArchive::archivedDataWithRootObject(std::make_shared<ForgedManager>(fields));
}

// Wraps one forged product in two layers: the map from id to product is archived on its own, and
// the resulting bytes become the "productList" field of the forged catalogue. The map key is
// "forged", so tests look the product up by that id.
QByteArray catalogueArchiveHolding(const QVariantMap &productFields)
{
    QZProductMgr::registerArchiveClasses();
    QVariantMap products;
    products.insert(QStringLiteral("forged"), QVariant::fromValue(ArchivablePtr(
                                                  std::make_shared<ForgedProduct>(productFields))));
    return forgedCatalogueArchive(
        {{"productList", KeyedArchive::archivedDataWithRootValue(products)}});
}

class ProductCatalogueTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        // The shared instance outlives a single test, so a catalogue filled by an earlier one is
        // dropped here, once the base environment is set up.
        QZProductMgr::resetSharedInstanceForTesting();
        // Tests that write stored catalogues by hand archive the classes before any catalogue
        // has been made.
        QZProductMgr::registerArchiveClasses();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of setup: the shared catalogue goes first, while the
        // environment it was used in still exists.
        QZProductMgr::resetSharedInstanceForTesting();
        TempEnvironment::TearDown();
    }

    // A relaunch: the catalogue is read again from the stored value.
    static QZProductMgr &relaunch()
    {
        // Take a new reference from the return value after this call, and do not go on using one
        // obtained before the reset.
        QZProductMgr::resetSharedInstanceForTesting();
        return QZProductMgr::sharedInstance();
    }
};

// Shared by the refill and relaunch tests, so a restored catalogue has to pass the same checks as
// a fresh one. A failing ASSERT leaves this helper but not the calling test.
void expectCatalogueOfReply(const QZProductMgr &catalogue)
{
    // Seven product elements give five ids: the two "chimes" share one and the element without an
    // id is dropped. The ids come sorted, not in reply order, where "adfree12" stands before
    // "adfree1".
    EXPECT_EQ(catalogue.productIds(),
              (QStringList{"adfree1", "adfree12", "chimes", "ln_gb", "ocean"}));

    const auto adfree = catalogue.getProduct("adfree12");
    ASSERT_TRUE(adfree);
    EXPECT_EQ(adfree->category(), "adfree");
    EXPECT_TRUE(adfree->isSubscription());
    EXPECT_EQ(adfree->subscriptionPeriod(), 12);
    EXPECT_TRUE(adfree->productItems().isEmpty());

    const auto ocean = catalogue.getProduct("ocean");
    ASSERT_TRUE(ocean);
    EXPECT_FALSE(ocean->isSubscription());
    EXPECT_EQ(ocean->thumbnailUrl(), "https://cdn.test/o.png");
    EXPECT_EQ(itemNames(*ocean), (QStringList{"Ocean", "Ocean Night"}));
    EXPECT_EQ(ocean->productItems().at(1)->previewUrl(), "https://cdn.test/o2.png");

    // The later of the two "chimes" elements wins.
    const auto chimes = catalogue.getProduct("chimes");
    ASSERT_TRUE(chimes);
    EXPECT_EQ(chimes->thumbnailUrl(), "https://cdn.test/c2.png");
    // The later element replaces the earlier one whole. Merging their items would have given
    // "Chime" twice.
    EXPECT_EQ(itemNames(*chimes), (QStringList{"Chime", "Bell"}));
    EXPECT_EQ(chimes->productItems().at(1)->previewUrl(), "bell.caf");

    const auto localNumber = catalogue.getProduct("ln_gb");
    ASSERT_TRUE(localNumber);
    // The reply gives this product no item list, just a country element, and that is expected to
    // become a single item of its own class.
    ASSERT_EQ(localNumber->productItems().size(), 1);
    const auto country =
        std::dynamic_pointer_cast<const LocNumberProductItem>(localNumber->productItems().at(0));
    ASSERT_TRUE(country);
    EXPECT_EQ(country->itemName(), "GB");
    EXPECT_EQ(country->countryCode(), "GB");
    // The check is for a null string, which in Qt is stricter than an empty one.
    EXPECT_TRUE(country->previewUrl().isNull());
}

TEST_F(ProductCatalogueTest, RefillFromSettingsReplyReplacesCatalogueAndStoresIt)
{
    QZProductMgr &catalogue = QZProductMgr::sharedInstance();
    // Added first so the test can tell replacing from merging: "old" must be gone after the
    // refill.
    catalogue.addProduct("old", "theme", {}, false, 0, {});

    ASSERT_TRUE(catalogue.fillFromSettingsReply(replyRoot(kSettingsReply)));

    expectCatalogueOfReply(catalogue);
    EXPECT_FALSE(catalogue.getProduct("old"));
    // No persistProducts call comes before this, so the refill itself must have stored the
    // catalogue.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().contains("qzProductMgr"));

    QStringList sounds;
    for (const auto &product : catalogue.productsWithCategory("sound"))
        sounds.append(product->productId());
    EXPECT_EQ(sounds, QStringList{"chimes"});
    // Categories are matched with regard to case.
    EXPECT_TRUE(catalogue.productsWithCategory("Sound").isEmpty());
}

TEST_F(ProductCatalogueTest, ReplyWithoutProductsLeavesCatalogueAlone)
{
    QZProductMgr &catalogue = QZProductMgr::sharedInstance();
    catalogue.addProduct("kept", "theme", {}, false, 0, {});

    // A reply with no products element is refused with false, and the product already held stays.
    EXPECT_FALSE(catalogue.fillFromSettingsReply(
        replyRoot("<reply><number_from_country_list>GB</number_from_country_list></reply>")));
    EXPECT_EQ(catalogue.productIds(), QStringList{"kept"});

    // An empty products element is a catalogue without products.
    EXPECT_TRUE(catalogue.fillFromSettingsReply(replyRoot("<reply><products/></reply>")));
    EXPECT_TRUE(catalogue.productIds().isEmpty());
}

TEST_F(ProductCatalogueTest, RestoredAfterRelaunch)
{
    ASSERT_TRUE(QZProductMgr::sharedInstance().fillFromSettingsReply(replyRoot(kSettingsReply)));

    expectCatalogueOfReply(relaunch());

    // Emptying removes the stored value at once.
    QZProductMgr::sharedInstance().removeAllProducts();
    EXPECT_FALSE(UserDefaults::standardUserDefaults().contains("qzProductMgr"));
    // With the stored value gone, a relaunch must not bring the old products back.
    EXPECT_TRUE(relaunch().productIds().isEmpty());
}

TEST_F(ProductCatalogueTest, EmptyCatalogueIsSavedWithEmptyList)
{
    // Asking for the shared instance first makes sure there is a catalogue for the static
    // persistProducts to save.
    EXPECT_TRUE(QZProductMgr::sharedInstance().productIds().isEmpty());
    QZProductMgr::persistProducts();
    const auto restored = QZProductMgr::restoreProducts();
    // A saved empty catalogue restores as an object with no products, which differs from the null
    // result for an unreadable store.
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->productIds().isEmpty());
}

TEST_F(ProductCatalogueTest, DamagedArchiveGivesEmptyCatalogue)
{
    QZProductMgr::registerArchiveClasses();
    // A well-formed archive whose root is an item instead of a catalogue, so the class check is
    // tested apart from damaged bytes.
    const QByteArray wrongRoot =
        KeyedArchive::archivedDataWithRootObject(QZProductItem::initWithName("a", "b"));
    // The archive of a real catalogue with one product. A case below cuts it to half its length.
    const QByteArray products = [] {
        QZProductMgr catalogue;
        catalogue.addProduct("p", "theme", {}, false, 0, {});
        return KeyedArchive::archivedDataWithRootObject(
            std::make_shared<QZProductMgr>(*catalogue.productList()));
    }();
    const struct
    {
        const char *name;
        // The garbage case passes its length of 9, two escaped bytes plus seven letters, because
        // the second byte is zero and would otherwise end the string.
        QByteArray data;
        // False where the root object cannot be read. True where the root is fine and just its
        // product list is missing or unusable, which gives a catalogue without products.
        bool restores;
    } cases[] = {
        {"not an archive", QByteArray("\xff\x00garbage", 9), false},
        {"truncated", products.left(products.size() / 2), false},
        {"another class at the root", wrongRoot, false},
        {"product list not an archive",
         forgedCatalogueArchive({{"productList", QByteArray("junk")}}), true},
        {"no product list", forgedCatalogueArchive({}), true},
        {"product list of strangers",
         forgedCatalogueArchive(
             {{"productList",
               KeyedArchive::archivedDataWithRootValue(QVariantMap{
                   {"x", QVariant::fromValue(ArchivablePtr(QZProductItem::initWithName("a", "b")))},
                   {"y", QString("text")}})}}),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standardUserDefaults().setObject("qzProductMgr", c.data);
        EXPECT_EQ(bool(QZProductMgr::restoreProducts()), c.restores);
        // Whether restoring gave null or an empty object, the shared instance must come up empty.
        QZProductMgr &catalogue = relaunch();
        EXPECT_TRUE(catalogue.productIds().isEmpty());
        // Still usable after the damage.
        catalogue.addProduct("new", "sound", {}, false, 0, {});
        QZProductMgr::persistProducts();
        // The second relaunch shows that saving has overwritten the damaged value.
        EXPECT_EQ(relaunch().productIds(), QStringList{"new"});
    }
}

TEST_F(ProductCatalogueTest, StoredProductItemsReadBack)
{
    const struct
    {
        const char *name;
        QVariantMap fields;
        // Tells a product stored without an item list from one whose list was stored but could not
        // be read. The latter counts as having items, with a size of zero.
        bool hasItems;
        int itemCount;
    } cases[] = {
        {"no item list", {{"productId", "forged"}}, false, 0},
        {"unreadable items",
         {{"productId", "forged"}, {"productItems", QByteArray("junk")}},
         true,
         0},
        {"items not a list",
         {{"productId", "forged"},
          {"productItems", KeyedArchive::archivedDataWithRootValue(QString("x"))}},
         true,
         0},
        {"one item and one stranger",
         {{"productId", "forged"},
          {"productItems",
           KeyedArchive::archivedDataWithRootValue(QVariantList{
               QVariant::fromValue(ArchivablePtr(QZProductItem::initWithName("Ocean", "o.png"))),
               QString("stranger")})}},
         true,
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standardUserDefaults().setObject("qzProductMgr",
                                                       catalogueArchiveHolding(c.fields));
        const auto product = relaunch().getProduct("forged");
        ASSERT_TRUE(product);
        EXPECT_EQ(product->hasProductItems(), c.hasItems);
        EXPECT_EQ(product->productItems().size(), c.itemCount);
        // No case writes the subscription fields, so these are the values a product takes when
        // they are absent.
        EXPECT_FALSE(product->isSubscription());
        EXPECT_EQ(product->subscriptionPeriod(), 0);
    }
}

TEST_F(ProductCatalogueTest, AddReplacesByIdAndKeepsItsOwnItems)
{
    QZProductMgr catalogue;
    catalogue.addProduct("ocean", "theme", "one.png", false, 0, {});
    // Held across the replacement below, to show that adding under the same id puts in a new
    // product instead of changing this one.
    const auto earlier = catalogue.getProduct("ocean");

    auto item = QZProductItem::initWithName("Ocean", "o1.png");
    QList<std::shared_ptr<QZProductItem>> items{item};
    catalogue.addProduct("ocean", "theme", "two.png", false, 0, items);
    // Changing the item and clearing the list after the call must not reach the catalogue, which
    // therefore has to keep copies of both.
    item->setItemName("Changed");
    items.clear();

    const auto product = catalogue.getProduct("ocean");
    ASSERT_TRUE(product);
    EXPECT_EQ(product->thumbnailUrl(), "two.png");
    EXPECT_EQ(itemNames(*product), QStringList{"Ocean"});
    EXPECT_EQ(catalogue.productIds(), QStringList{"ocean"});
    // A product handed out earlier is unchanged by the replacement.
    EXPECT_EQ(earlier->thumbnailUrl(), "one.png");

    catalogue.removeProduct("ocean");
    EXPECT_FALSE(catalogue.getProduct("ocean"));
}

TEST_F(ProductCatalogueTest, ProductCompareAndSubscriptionOrder)
{
    const auto product = [](const char *id, bool subscription, int period) {
        return QZProduct(id, "adfree", {}, subscription, period);
    };
    const struct
    {
        QZProduct left;
        QZProduct right;
        // Just the sign of the comparison is fixed, not its size. Two subscriptions compare by
        // period, so 12 against 1 is positive whatever the ids. Otherwise ids decide with regard
        // to case, so "B" comes before "a". In the last case the left product is no subscription,
        // so "a" against "b" gives -1 although its period is longer.
        int sign;
    } cases[] = {
        {product("a", true, 12), product("b", true, 1), 1},
        {product("z", true, 1), product("a", true, 12), -1},
        {product("a", true, 3), product("b", true, 3), 0},
        {product("b", false, 1), product("a", false, 12), 1},
        {product("B", false, 0), product("a", false, 0), -1},
        // The other product's kind is not looked at.
        {product("a", false, 12), product("b", true, 1), -1},
    };
    for (const auto &c : cases) {
        const int result = c.left.productCompare(c.right);
        // Reduces a result of any size to 1, 0 or -1; for example, 11 becomes 1 - 0 = 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << c.left.productId().toStdString() << " vs " << c.right.productId().toStdString();
    }

    QZProductMgr catalogue;
    catalogue.addProduct("year", "adfree", {}, true, 12, {});
    catalogue.addProduct("month", "adfree", {}, true, 1, {});
    catalogue.addProduct("also-year", "adfree", {}, true, 12, {});
    catalogue.addProduct("theme", "theme", {}, false, 0, {});
    auto subscriptions = catalogue.subscriptionProducts();
    QZProduct::sortSubscriptions(subscriptions);
    QStringList order;
    for (const auto &subscription : subscriptions)
        order.append(subscription->productId());
    // Shorter periods come first. The two yearly products tie on period and come out in id order,
    // although "year" was added before "also-year". The theme is absent because it is no
    // subscription.
    EXPECT_EQ(order, (QStringList{"month", "also-year", "year"}));
}

TEST_F(ProductCatalogueTest, ReadersSeeWholeCataloguesDuringRefills)
{
    const QVariantMap full = replyRoot(kSettingsReply);
    const QVariantMap small = replyRoot(R"(<reply><products>
        <product id="solo" category="sound"><sounds><sound name="Solo" mediaPreviewUrl="s.caf"/>
        </sounds></product></products></reply>)");
    const QStringList fullIds{"adfree1", "adfree12", "chimes", "ln_gb", "ocean"};
    QZProductMgr &catalogue = QZProductMgr::sharedInstance();
    // Filled before the reader starts, because an empty catalogue matches neither expected id list
    // and would count as torn.
    ASSERT_TRUE(catalogue.fillFromSettingsReply(small));

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            // Each call may see a different refill, so the checks judge one result at a time and
            // never compare the results of two calls.
            const QStringList ids = catalogue.productIds();
            if (ids != fullIds && ids != QStringList{"solo"})
                ++torn;
            // Holding the snapshot keeps this list alive for the whole loop, even if a refill
            // replaces it meanwhile.
            const auto snapshot = catalogue.productList();
            for (const auto &product : *snapshot) {
                // In both replies the "adfree" products are the ones without items, so an empty
                // list elsewhere means a product was seen half built.
                if (product->productItems().isEmpty() && product->category() != "adfree")
                    ++torn;
            }
            // The product is absent while the small reply is in place, so null is fine here. When
            // present it must have both items; a mismatch adds one.
            if (const auto chimes = catalogue.getProduct("chimes"); chimes)
                torn += itemNames(*chimes) != QStringList{"Chime", "Bell"};
            catalogue.productsWithCategory("theme");
            ++reads;
        }
    });
    // Runs at least 200 rounds and goes on until the reader has finished ten passes, as the
    // refills could otherwise end before it got going. Even rounds load the full reply, odd ones
    // the small.
    for (int round = 0; round < 200 || reads.load() < 10; ++round)
        EXPECT_TRUE(catalogue.fillFromSettingsReply(round % 2 ? small : full));
    // The flag must be set before the join, or the reader would loop forever.
    done = true;
    reader.join();

    EXPECT_EQ(torn.load(), 0);
    // The loop can end on either reply, so one more refill fixes which catalogue the relaunch
    // should find.
    ASSERT_TRUE(catalogue.fillFromSettingsReply(full));
    EXPECT_EQ(relaunch().productIds(), fullIds);
}

} // namespace
