/*
 * Puts the store's screens on the application's navigator in a shown window, so that tests can
 * open them by URL, tap their rows and read back what they display. SetUp resets the product,
 * sound and theme singletons and installs the audio factory before it maps the screens, and
 * TearDown takes the screens down before it resets them. A test fills the catalogue first, opens a
 * screen through the navigator and then reads its rows through the data source and the table. The
 * audio log is shared between the test and the backends built by the factory, so a test can still
 * read it after a player is gone.
 */
#pragma once

#include "Classes/account/SoundLocker.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/store/QZProductMgr.h"
#include "Classes/store/screens/ProductDetailController.h"
#include "Classes/store/screens/ProductPhotoController.h"
#include "Classes/store/screens/ProductPhotoSource.h"
#include "Classes/store/screens/StoreController.h"
#include "Classes/store/screens/StoreDataSource.h"
#include "platform/services/AudioPlayer.h"
#include "platform/ui/media/ImageLoader.h"
#include "platform/ui/tables/PlatformTable.h"
#include "tests/shell/UserDataServiceFixture.h"
#include "tests/support/FingerTaps.h"
#include "tests/support/RecordingAudioBackend.h"
#include "tests/support/Screenshots.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>

// The store's screens mapped as the application maps them, over a catalogue of the test's own and
// the fake service as the server (its "add_product" and the preview files). The window shows;
// animations run at their real length. Preview sounds go to a recording backend.
class StoreScreenFixture : public UserDataServiceFixture
{
protected:
    void SetUp() override
    {
        UserDataServiceFixture::SetUp();
        // Comes after the base SetUp, so nothing set there can override it.
        Animation::setDurationsDisabled(false);
        QZProductMgr::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        Themer::resetSharedInstanceForTesting();
        audio = std::make_shared<AudioBackendLog>();
        // The factory holds its own reference to the log, so every backend it makes writes to the
        // log the test reads.
        AudioPlayer::setBackendFactory(
            [log = audio] { return std::make_unique<RecordingAudioBackend>(log); });
        registerStoreScreens(this);
        Application::sharedInstance().window().makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Screens go first, so that the resets below do not pull products, sounds or themes from
        // under a live page.
        resetScreens();
        AudioPlayer::setBackendFactory(nullptr);
        Themer::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        QZProductMgr::resetSharedInstanceForTesting();
        UserDataServiceFixture::TearDown();
    }

    // As the application's map does.
    static void registerStoreScreens(const void *owner)
    {
        // Both store addresses lead to the same class: the plain one builds a list of everything,
        // the pattern passes its category to initWithCategory.
        registerScreen<StoreController>(
            owner, QString::fromLatin1(StoreController::kStoreURL),
            [](const QString &, const QVariantMap &) { return new StoreController(); });
        registerScreen<StoreController>(owner,
                                        QString::fromLatin1(StoreController::kStoreCategoryPattern),
                                        &StoreController::initWithCategory);
        // Registered by class and initializer name, with no URL given here.
        registerScreenClass<ProductDetailController>(u"initWithProductId:"_s,
                                                     &ProductDetailController::initWithProductId);
        registerScreenClass<ProductPhotoController>(u"initWithProductId:"_s,
                                                    &ProductPhotoController::initWithProductId);
    }

    // Fills the catalogue from the "products" element of an initialize_settings reply.
    static void fillCatalogue(const QByteArray &productsXml)
    {
        // The root element is added here, so callers pass only the products element: "<products/>"
        // is parsed as "<reply><products/></reply>". A true result from processResponse means
        // failure. A failed ASSERT leaves only this helper; the caller goes on with the failure
        // recorded.
        AppXMLResponse response;
        ASSERT_FALSE(response.processResponse(nullptr, "<reply>" + productsXml + "</reply>"));
        ASSERT_TRUE(QZProductMgr::sharedInstance().fillFromSettingsReply(response.rootObject()));
    }

    // Returns null when the top screen is of another type. If the URL opens nothing while a Screen
    // is already on top, that older one is returned, so a non-null result alone does not prove
    // that a new screen opened.
    template <typename Screen> Screen *open(const QString &url)
    {
        Navigator::sharedInstance().openURL(url);
        QCoreApplication::processEvents();
        return qobject_cast<Screen *>(Navigator::sharedInstance().topViewController());
    }

    // A product's page, opened from the store list (which maps the product pages while it lives).
    ProductDetailController *openProduct(const QString &productId)
    {
        // Only the top screen counts: with a product page on top, the list is opened again through
        // its URL.
        if (!top<StoreController>() && !open<StoreController>(u"tt://store"_s))
            return nullptr;
        return open<ProductDetailController>(StoreDataSource::productURL(productId));
    }

    template <typename Screen> Screen *top() const
    {
        return qobject_cast<Screen *>(Navigator::sharedInstance().topViewController());
    }

    // What the rows of a table screen show, section by section.
    static QList<QStringList> shownRows(TableViewController *screen)
    {
        // No data source gives an empty list, which differs from a list holding one empty section;
        // tests compare against both shapes exactly.
        QList<QStringList> sections;
        auto source = screen->dataSource();
        if (!source)
            return sections;
        TableView *table = screen->tableView();
        for (int s = 0; s < source->numberOfSectionsInTableView(table); ++s) {
            QStringList rows;
            for (int r = 0; r < source->numberOfRowsInSection(table, s); ++r) {
                TableViewCell *cell = table->cellForRowAtIndexPath({s, r});
                // A missing cell still adds an empty text, so positions in the list stay equal to
                // row numbers in the table.
                rows << (cell ? cell->textLabel()->text() : QString());
            }
            sections << rows;
        }
        return sections;
    }

    // Finds the first row whose whole text matches, section by section, so of two rows with equal
    // text only the first can be reached. With {{"Chimes"}, {"Ocean"}}, "Ocean" gives section 1,
    // row 0. Without a match the result is a default IndexPath, which tapRowShowing tells apart by
    // its section.
    static IndexPath rowShowing(TableViewController *screen, const QString &text)
    {
        const auto sections = shownRows(screen);
        for (int s = 0; s < sections.size(); ++s) {
            const int r = int(sections.at(s).indexOf(text));
            if (r >= 0)
                return {s, r};
        }
        return {};
    }

    // A missing row is recorded as a failure and nothing is tapped, but the calling test
    // continues, so it must still check the screen it expects.
    static void tapRowShowing(TableViewController *screen, const QString &text)
    {
        const IndexPath path = rowShowing(screen, text);
        ASSERT_GE(path.section, 0) << "no row " << text.toStdString();
        finger::tapRow(screen->tableView(), path);
        QCoreApplication::processEvents();
    }

    // The picture a row's item asks for (play or playing).
    static QString rowPicture(ProductDetailController *page, int row)
    {
        // Looks only in section 0 and reads the item, not the drawn cell, so the answer does not
        // depend on the picture being loaded. A row of another item type gives an empty string.
        auto item = std::dynamic_pointer_cast<TableImageItem>(
            page->dataSource()->objectForRowAtIndexPath(page->tableView(), {0, row}));
        return item ? item->imageURL() : QString();
    }

    static void shoot(const QString &name)
    {
        // Lets pending layout and painting happen before the window is grabbed.
        QCoreApplication::processEvents();
        saveScreenshot(Application::sharedInstance().window().grab().toImage(), name);
    }

    // A single colour compresses very well, so even a picture of 6000 by 6000 pixels makes a small
    // reply.
    static QByteArray pngBytes(QSize size, const QColor &color)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // The type is passed separately from the body and need not match it; the preview tests serve a
    // PNG as "audio/wav" this way.
    void serveFile(const QString &path, const QByteArray &body, const QByteArray &type)
    {
        FakeService::Reply reply;
        reply.body = body;
        reply.contentType = type;
        service.setReply(path, reply);
    }

    // Joins the messages of all visible alerts, so comparing with one message also proves that
    // there is no second alert. With no alert the result is empty and equals QString().
    static QString alertMessages()
    {
        QStringList messages;
        for (AlertView *alert : AlertView::visibleAlerts())
            messages << alert->message();
        return messages.join(u" | "_s);
    }

    // Closes without animation and runs the posted events, so that a loop waiting for its next
    // alert does not find the old one.
    static void dismissAlerts()
    {
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        QCoreApplication::processEvents();
    }

    // Made anew in each SetUp, so the counts of starts and stops begin at zero in every test.
    std::shared_ptr<AudioBackendLog> audio;
};
