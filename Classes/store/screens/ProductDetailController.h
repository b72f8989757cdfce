#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/ApiRequestOwner.h"
#include "Classes/store/QZProductMgr.h"
// The table screen keeps its search display and bars in QPointers.
#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>

class AudioPlayer;

// A product's page at "tt://store/product/<id>": a header with the thumbnail, the title, the price
// or "Installed", the description (plain text) and the install button; below it a sound pack's
// sounds (a tap plays the preview, a second tap stops it) or a theme pack's "Preview Themes" row
// (the gallery, whose pattern the page maps by class name while it lives).
//
// Installing sends "add_product" for the product and hands a successful reply to AddProduct.
// While the request runs, the button is hidden, a progress label tells the step and the
// application takes no touches; every failure (the request, the reply's error, a reply that is
// not a success, a pack the installer refused in part) shows one alert and brings the button back.
// A complete install stores the catalogue and closes the page. The page's requests go with it
// (ApiRequestOwner): a closed page never hears a reply.
//
// A product id that is not in the catalogue gives an empty page.
class ProductDetailController : public TableViewController, public ApiRequestDelegate
{
    Q_OBJECT

public:
    explicit ProductDetailController(const QString &productId, QObject *parent = nullptr);
    ~ProductDetailController() override;

    static ProductDetailController *initWithProductId(const QString &productId,
                                                      const QVariantMap &query);

    QString productId() const { return m_productId; }
    QZProductMgr::ProductPtr qzProduct() const { return m_product; }

    // Whether the product's content is on the device already (sounds in the sound list, its
    // themes installed, ads hidden).
    static bool isOwned(const QZProduct &product);
    // The fallback picture of a product without a thumbnail address.
    static QString defaultThumbnailForCategory(const QString &category);

    QWidget *headerView() const { return m_header; }
    QLabel *titleView() const { return m_titleView; }
    QLabel *descView() const { return m_descView; }
    QLabel *priceView() const { return m_priceView; }
    URLImageView *thumbnailView() const { return m_thumbnail; }
    QPushButton *installButton() const { return m_installButton; }
    ActivityLabel *activityLabel() const { return m_activityLabel; }
    ActivityLabel *progressView() const { return m_progressView; }
    AudioPlayer *player() const { return m_player; }
    bool isInstalling() const { return m_installing; }

    // Starts the install, as a tap on the button does.
    void addProduct();

    bool persistView(QVariantMap &state) override;
    // Lays the views out and shows whether the pack is on the device now.
    void viewWillAppear(bool animated) override;
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;

    // ApiRequestDelegate
    void requestDidUploadData(URLRequest *request, qint64 bytesSent,
                              qint64 totalBytesToSend) override;
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;
    bool handledApiRequestError(ApiRequest *request, const ApiRequestError &error) override;

protected:
    void createModel() override;
    void loadView() override;
    void viewWillDisappear(bool animated) override;
    void layoutTable() override;

private:
    void buildHeader();
    void layoutViews();
    void updateInstallState();
    void fadeProgressViewIn();
    void addProductFromServer();
    void addProductComplete(ApiRequest *request);
    void fadeProgressViewOut();
    void enableControls();
    void handleError(const QString &message);
    void showAlert(const QString &message);
    void goBack();
    void playSound(const QString &source);
    void restoreTableItems();
    void setIgnoringTouches(bool ignoring);

    QString m_productId;
    QZProductMgr::ProductPtr m_product;
    QPointer<QWidget> m_header;
    QPointer<URLImageView> m_thumbnail;
    QPointer<QLabel> m_titleView;
    QPointer<QLabel> m_priceView;
    QPointer<QLabel> m_descView;
    QPointer<QPushButton> m_installButton;
    QPointer<ActivityLabel> m_activityLabel;
    QPointer<ActivityLabel> m_progressView;
    AudioPlayer *m_player = nullptr;
    ApiRequestOwner m_requests;
    bool m_installing = false;
    // The reply's error was shown already; its finish adds nothing.
    bool m_errorHandled = false;
    bool m_ignoringTouches = false;
};
