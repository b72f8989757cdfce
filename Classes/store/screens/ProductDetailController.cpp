/*
 * Shows one store product with its picture, price and description, previews its sounds and
 * installs it. The product is looked up once in the catalogue when the page is made. An install
 * runs from addProduct through the fade-in to the server request, and its reply ends in
 * addProductComplete or handleError. m_installing blocks a second start, m_errorHandled keeps one
 * failure from being reported twice, and m_ignoringTouches keeps the blocking of touches paired.
 * Each outcome of the request must reach fadeProgressViewOut, which clears the first and gives the
 * touches back.
 */
#include "ProductDetailController.h"

#include "ProductPhotoController.h"
#include "StoreDataSource.h"

#include "Classes/account/SoundLocker.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/store/AddProduct.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localizer.h"
#include "platform/net/XMLResponse.h"
#include "platform/services/AudioPlayer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/tables/SectionedDataSource.h"
#include "platform/ui/tables/TableRightImageItem.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The icon is also the playing state: didSelectObject reads a row's image to tell whether a tap
// starts or stops it, so the two must differ.
const QString kPlayIcon = u"bundle://play-btn.png"_s;
const QString kPlayingIcon = u"bundle://playing.png"_s;
constexpr double kFadeSeconds = 0.25;

// The install button's picture, stretched between its 11-point ends.
QString installButtonStyle()
{
    const QString picture = Bundle::pathForResource(u"green-btn.png"_s);
    QString style = u"QPushButton { color: white; font-weight: bold; font-size: 20px; "
                    "padding: 0 12px; "_s;
    // Without the picture the button gets a flat green background instead, so it stays visible.
    if (!picture.isEmpty())
        style +=
            u"border-image: url(\"%1\") 0 11 0 11 stretch stretch; border-width: 0 11px; "_s.arg(
                picture);
    else
        style += u"background: #3a9a3a; border-radius: 8px; "_s;
    return style + u"} QPushButton:disabled { color: #c0d8c0; }"_s;
}

} // namespace

// An unknown id leaves m_product null; the page then takes the title "Store" and builds no header,
// and the methods below test for it. The page holds its product for life, so a refill of the
// catalogue does not change what it shows.
ProductDetailController::ProductDetailController(const QString &productId, QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent), m_productId(productId),
      m_product(QZProductMgr::sharedInstance().getProduct(productId))
{
    setVariableHeightRows(true);
    setTitle(m_product ? m_product->displayTitle() : Localizer::localizedString(u"Store"_s));
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    // The map now refers to this page, so the destructor must take the pattern out again under the
    // same lock.
    map.fromSharedViewController(this,
                                 QString::fromLatin1(ProductPhotoController::kPhotosURLPattern),
                                 u"ProductPhotoController"_s);
}

ProductDetailController::~ProductDetailController()
{
    {
        URLMap &map = Navigator::sharedInstance().urlMap();
        std::lock_guard lock(map.lock());
        map.removeURL(this, QString::fromLatin1(ProductPhotoController::kPhotosURLPattern));
    }
    if (m_player) {
        // The callbacks go first: one fired by stopping would run against a page already being
        // destroyed.
        m_player->setOnFinished(nullptr);
        m_player->setOnFailed(nullptr);
        m_player->stop();
    }
    // A page closed mid-install gives the touches back.
    setIgnoringTouches(false);
}

ProductDetailController *ProductDetailController::initWithProductId(const QString &productId,
                                                                    const QVariantMap &)
{
    return new ProductDetailController(productId);
}

// Judges ownership by the ad-free setting or by what is installed. Each item of a pack must be
// present: with "Bells" installed and "Chimes" missing, a sound pack of both is not owned.
bool ProductDetailController::isOwned(const QZProduct &product)
{
    const QString category = product.category();
    if (category == u"adfree"_s)
        return Settings::sharedInstance().hideAdsToggle();
    const QZProduct::ItemList items = product.productItems();
    // Without this, the loops below would find nothing missing and call a pack without items
    // owned.
    if (items.isEmpty())
        return false;
    if (category == u"sound"_s) {
        QSet<QString> names;
        for (const Sound &sound : SoundLocker::sharedInstance().sortedSoundArray())
            names.insert(sound.soundName);
        for (const auto &item : items) {
            if (!names.contains(item->itemName()))
                return false;
        }
        return true;
    }
    if (category == u"theme"_s) {
        const QDir themes(Themer::downloadedThemesPath());
        const QStringList installed = themes.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const auto &item : items) {
            const bool found =
                std::any_of(installed.begin(), installed.end(), [&](const QString &n) {
                    // Theme folders are matched without regard to case, so a folder "ocean"
                    // satisfies an item "Ocean"; sound names above must match exactly.
                    return n.compare(item->itemName(), Qt::CaseInsensitive) == 0;
                });
            if (!found)
                return false;
        }
        return true;
    }
    // Other categories, such as "localnumber", are not recognised here and so always offer a plain
    // install.
    return false;
}

QString ProductDetailController::defaultThumbnailForCategory(const QString &category)
{
    if (category == u"sound"_s)
        return u"bundle://sound-thumb.png"_s;
    if (category == u"adfree"_s)
        return u"bundle://adfree-thumb.png"_s;
    return u"bundle://Icon-Small@2x.png"_s;
}

bool ProductDetailController::persistView(QVariantMap &)
{
    return false;
}

void ProductDetailController::createModel()
{
    QList<TableItemPtr> rows;
    if (m_product && m_product->category() == u"sound"_s) {
        for (const auto &item : m_product->productItems()) {
            auto row = TableRightImageItem::itemWithText(item->itemName(), kPlayIcon);
            row->setUserInfo(item->previewUrl());
            rows.append(row);
        }
    } else if (m_product && m_product->category() == u"theme"_s) {
        rows.append(TableTextItem::itemWithText(Localizer::localizedString(u"Preview Themes"_s),
                                                StoreDataSource::photosURL(m_productId)));
    }
    setDataSource(SectionedDataSource::dataSourceWithItems(
        rows.isEmpty() ? QList<QList<TableItemPtr>>{} : QList<QList<TableItemPtr>>{rows},
        {QString()}));
}

void ProductDetailController::loadView()
{
    TableViewController::loadView();
    tableView()->setBackgroundColor(GlobalStyleSheet::current()->darkBackgroundColor());
    // Without a product the header, the button and both labels are never made, which is why later
    // methods test those pointers.
    if (!m_product)
        return;
    buildHeader();
    m_activityLabel =
        new ActivityLabel(ActivityLabel::Style::BlackBox,
                          Localizer::localizedString(u"Please Wait..."_s), tableView());
    m_activityLabel->hide();
    m_progressView = new ActivityLabel(ActivityLabel::Style::BlackBox,
                                       Localizer::localizedString(u"Requesting..."_s), tableView());
    m_progressView->setObjectName(u"storeProgress"_s);
    Animation::setAlpha(m_progressView, 0);
    m_progressView->hide();
    enableControls();
}

void ProductDetailController::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(u"productHeader"_s);
    m_header = header;

    m_thumbnail = new URLImageView(header);
    m_thumbnail->setDefaultImage(
        QImage(Bundle::pathForResource(defaultThumbnailForCategory(m_product->category()).mid(9))));
    const QString thumbnail = m_product->thumbnailUrl();
    m_thumbnail->setUrlPath(thumbnail.isEmpty() ? defaultThumbnailForCategory(m_product->category())
                                                : thumbnail);
    m_thumbnail->setGeometry(20, 20, 58, 58);

    m_titleView = new QLabel(m_product->displayTitle(), header);
    m_titleView->setTextFormat(Qt::PlainText);
    m_titleView->setWordWrap(true);
    m_titleView->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont titleFont = m_titleView->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    m_titleView->setFont(titleFont);
    m_titleView->setStyleSheet(u"color: white; background: transparent;"_s);

    m_priceView = new QLabel(header);
    m_priceView->setTextFormat(Qt::PlainText);
    m_priceView->setStyleSheet(u"color: #cfe8cf; background: transparent; font-size: 15px;"_s);

    // Server text: shown as plain text, never as markup or links.
    m_descView = new QLabel(m_product->productDescription(), header);
    m_descView->setTextFormat(Qt::PlainText);
    m_descView->setWordWrap(true);
    m_descView->setContentsMargins(10, 10, 10, 10);
    QFont descFont = m_descView->font();
    descFont.setPixelSize(17);
    m_descView->setFont(descFont);
    m_descView->setStyleSheet(u"color: white; background: transparent;"_s);

    m_installButton = new QPushButton(header);
    m_installButton->setObjectName(u"installButton"_s);
    m_installButton->setStyleSheet(installButtonStyle());
    m_installButton->setCursor(Qt::PointingHandCursor);
    connect(m_installButton, &QPushButton::clicked, this, [this] { addProduct(); });
    // Must follow the creation of both the price label and the button: the method tests only the
    // button before it writes to the label.
    updateInstallState();
    tableView()->setTableHeaderView(header);
}

// Run again whenever ownership may have changed: on appearing and after an install. An owned
// product shows "Installed" in place of its price but can still be installed again.
void ProductDetailController::updateInstallState()
{
    if (!m_product || !m_installButton)
        return;
    const bool owned = isOwned(*m_product);
    const QString price = m_product->price();
    m_priceView->setText(owned ? Localizer::localizedString(u"Installed"_s) : price);
    m_installButton->setText(owned ? Localizer::localizedString(u"Install Again"_s)
                                   : Localizer::localizedString(u"Install"_s));
}

void ProductDetailController::layoutViews()
{
    if (!m_header || !tableView())
        return;
    // For a width of 320 the title gets 320 - 78 - 20 = 222. With a description 60 high the button
    // sits at 84 + 60 + 10 = 154 and the header is 154 + 46 + 20 = 220 high; without a description
    // these are 94 and 160.
    const int width = qMax(200, tableView()->width());
    m_titleView->setGeometry(90, 20, width - 78 - 20, 30);
    m_priceView->setGeometry(90, 50, width - 78 - 20, 22);
    m_descView->setFixedWidth(width - 20);
    const int descHeight =
        m_descView->text().isEmpty() ? 0 : m_descView->heightForWidth(width - 20);
    m_descView->setGeometry(10, 84, width - 20, qMax(0, descHeight));
    const int buttonHeight = 46;
    const int buttonY = 84 + qMax(0, descHeight) + 10;
    m_installButton->setGeometry(10, buttonY, width - 20, buttonHeight);
    m_header->setFixedSize(width, buttonY + buttonHeight + 20);
    for (ActivityLabel *label : {m_activityLabel.data(), m_progressView.data()}) {
        if (!label)
            continue;
        // The label's lower edge lies on the table's middle: a table 460 high and a label 60 high
        // give a top of 230 - 60 = 170. Raising it keeps it above the table's other children.
        const int height = qMax(label->sizeHint().height(), 60);
        label->setGeometry(0, tableView()->height() / 2 - height, tableView()->width(), height);
        label->raise();
    }
}

void ProductDetailController::layoutTable()
{
    TableViewController::layoutTable();
    layoutViews();
}

void ProductDetailController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    updateInstallState();
    layoutViews();
}

void ProductDetailController::viewWillDisappear(bool animated)
{
    TableViewController::viewWillDisappear(animated);
    // A preview ends with its page.
    if (m_player && m_player->source().size() > 0) {
        m_player->stop();
        restoreTableItems();
    }
}

void ProductDetailController::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                        double duration)
{
    TableViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    layoutViews();
}

void ProductDetailController::setIgnoringTouches(bool ignoring)
{
    // Repeated calls with the same value do nothing, so begin and end stay paired although several
    // paths, the destructor among them, ask for the touches back.
    if (ignoring == m_ignoringTouches)
        return;
    m_ignoringTouches = ignoring;
    if (ignoring)
        Application::sharedInstance().beginIgnoringInteractionEvents();
    else
        Application::sharedInstance().endIgnoringInteractionEvents();
}

void ProductDetailController::addProduct()
{
    // m_installing stays set until fadeProgressViewOut, so a second click during an install is
    // ignored. The error flag is cleared below for each new attempt.
    if (!m_product || m_installing)
        return;
    if (m_player) {
        m_player->stop();
        restoreTableItems();
    }
    m_installing = true;
    m_errorHandled = false;
    fadeProgressViewIn();
}

void ProductDetailController::fadeProgressViewIn()
{
    m_installButton->hide();
    m_activityLabel->hide();
    setIgnoringTouches(true);
    m_progressView->setText(Localizer::localizedString(u"Requesting..."_s));
    m_progressView->show();
    layoutViews();
    // The fade may end after the page is gone; the guarded pointer is null then and no request is
    // sent.
    QPointer<ProductDetailController> self(this);
    Animation::fade(m_progressView, 1.0, kFadeSeconds, [self] {
        // fadeInDidStop: the request starts on the main thread's next turn.
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->addProductFromServer();
            });
    });
}

void ProductDetailController::addProductFromServer()
{
    auto request = ApiRequest::apiRequestWithMethodName(AddProduct::kAddProductMethod, this);
    request->parameters().insert(u"product_id"_s, m_productId);
    m_requests.send(std::move(request));
}

void ProductDetailController::requestDidUploadData(URLRequest *, qint64, qint64)
{
    if (m_progressView)
        m_progressView->setText(Localizer::localizedString(u"Loading..."_s));
}

bool ProductDetailController::handledApiRequestError(ApiRequest *, const ApiRequestError &)
{
    // Set before the alert, because the finish, failure and cancel callbacks test it and stay
    // quiet for a request already reported here.
    m_errorHandled = true;
    handleError(Localizer::localizedString(u"Error retrieving product. Please try again."_s));
    return true;
}

void ProductDetailController::requestDidFinishLoad(URLRequest *request)
{
    // An error reply was handled already: one alert, one fade-out.
    if (m_errorHandled)
        return;
    auto *apiRequest = dynamic_cast<ApiRequest *>(request);
    if (apiRequest && apiRequest->methodName() == AddProduct::kAddProductMethod)
        addProductComplete(apiRequest);
}

void ProductDetailController::didFailLoadWithError(URLRequest *, const NetworkError &)
{
    if (!m_errorHandled)
        handleError(Localizer::localizedString(u"Error retrieving product. Please try again."_s));
}

void ProductDetailController::requestDidCancelLoad(URLRequest *)
{
    // A cancel counts as a failure: without the fade-out behind handleError, m_installing and the
    // touch blocking would stay on.
    if (!m_errorHandled)
        handleError(Localizer::localizedString(u"Error retrieving product. Please try again."_s));
}

void ProductDetailController::addProductComplete(ApiRequest *request)
{
    const XMLResponse *response = request->xmlResponse();
    const QVariantMap root = response ? response->rootObject() : QVariantMap();
    const QString status = AppXMLResponse::textForKey(root, u"status"_s);
    // A missing response gives an empty root and so an empty status, which fails here. The
    // comparison ignores case, so "SUCCESS" passes.
    if (status.isEmpty() || status.toLower() != u"success"_s) {
        handleError(Localizer::localizedString(u"Server returned an error. Please try again."_s));
        return;
    }
    m_progressView->setText(Localizer::localizedString(u"Installing..."_s));
    const AddProduct::Result result = AddProduct::processResults(request);
    // An ad-free product is accepted with nothing in the installed list; for the other categories
    // an empty list is a failure.
    if (!result.productFound || (result.category != u"adfree"_s && result.installed.isEmpty())) {
        handleError(
            Localizer::localizedString(u"The pack could not be installed. Please try again."_s));
        return;
    }
    // Saved before the problems are checked, so the catalogue is stored after a partial install as
    // well.
    QZProductMgr::persistProducts();
    if (!result.problems.isEmpty()) {
        // What went in stays; the person hears that the pack is not complete.
        qWarning().noquote() << "ProductDetailController: install of" << m_productId
                             << "incomplete:" << result.problems.join(u"; "_s);
        updateInstallState();
        handleError(Localizer::localizedString(
            u"Part of the pack could not be installed. Please try again."_s));
        return;
    }
    fadeProgressViewOut();
    QPointer<ProductDetailController> self(this);
    // Leaving waits for the next turn, so this reply callback has returned before the navigation
    // can destroy the page.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->goBack();
    });
}

void ProductDetailController::fadeProgressViewOut()
{
    m_installing = false;
    if (!m_progressView) {
        enableControls();
        return;
    }
    QPointer<ProductDetailController> self(this);
    Animation::fade(m_progressView, 0.0, kFadeSeconds, [self] {
        if (self)
            self->enableControls();
    });
    // The touches come back even if the page goes before the fade ends.
    setIgnoringTouches(false);
}

// Puts the page into its resting state, both when it is first loaded and after each install
// attempt. The progress view goes back to transparent, so the next fade-in starts from 0.
void ProductDetailController::enableControls()
{
    if (m_installButton)
        m_installButton->show();
    if (m_activityLabel)
        m_activityLabel->hide();
    if (m_progressView) {
        Animation::setAlpha(m_progressView, 0);
        m_progressView->hide();
    }
    updateInstallState();
    setIgnoringTouches(false);
}

void ProductDetailController::handleError(const QString &message)
{
    showAlert(message);
    fadeProgressViewOut();
}

void ProductDetailController::showAlert(const QString &message)
{
    auto *alert = new AlertView(Localizer::localizedString(u"oops"_s), message, nullptr,
                                Localizer::localizedString(u"OK"_s));
    alert->show();
}

void ProductDetailController::goBack()
{
    Navigator::sharedInstance().goBack();
}

void ProductDetailController::didSelectObject(const TableItemPtr &object,
                                              const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    // Only sound rows are TableRightImageItems; the theme row is left to the base class.
    if (atIndexPath.section != 0 || !std::dynamic_pointer_cast<TableRightImageItem>(object))
        return;
    auto source = std::dynamic_pointer_cast<SectionedDataSource>(dataSource());
    if (!source)
        return;
    auto tapped = std::static_pointer_cast<TableRightImageItem>(object);
    // A second tap on the playing sound stops it.
    const bool stopping = tapped->imageURL() == kPlayingIcon;
    // One pass leaves at most one playing icon: tapping B while A plays resets A and marks B. Rows
    // are compared by pointer, so two sounds with equal names stay apart. The stopping flag has to
    // be read before this loop overwrites the icon.
    for (const auto &section : source->items()) {
        for (const auto &row : section) {
            if (auto image = std::dynamic_pointer_cast<TableRightImageItem>(row))
                image->setImageURL(!stopping && row == object ? kPlayingIcon : kPlayIcon);
        }
    }
    tableView()->reloadData();
    if (stopping) {
        if (m_player)
            m_player->stop();
        return;
    }
    playSound(tapped->userInfo().toString());
}

void ProductDetailController::playSound(const QString &source)
{
    // One player serves the whole page and is made at the first tap. Its callbacks hold a bare
    // this, which works because the destructor clears them before the page goes.
    if (!m_player) {
        m_player = new AudioPlayer(this);
        m_player->setOnFinished([this] {
            // audioPlayerDidFinishPlaying: the icons come back on the main thread's next turn.
            QTimer::singleShot(0, this, [this] { restoreTableItems(); });
        });
        m_player->setOnFailed([this](const QString &message) {
            // A failed sound must lose its playing icon, or the next tap on it would be taken as a
            // stop.
            restoreTableItems();
            showAlert(message);
        });
    }
    m_player->play(source);
}

// Only resets the icons; callers that interrupt a sound stop the player themselves. With every
// sound row back on the play icon, the next tap is read as a start.
void ProductDetailController::restoreTableItems()
{
    auto source = std::dynamic_pointer_cast<SectionedDataSource>(dataSource());
    if (!source || !tableView())
        return;
    for (const auto &section : source->items()) {
        for (const auto &row : section) {
            if (auto image = std::dynamic_pointer_cast<TableRightImageItem>(row))
                image->setImageURL(kPlayIcon);
        }
    }
    tableView()->reloadData();
}
