#pragma once

#include "HeaderController.h"

#include "Classes/conversations/BannerSlot.h"
#include "Classes/conversations/InterstitialView.h"

#include "Classes/shell/ads/AdHostScreen.h"

#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/AlertViewDelegate.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/tables/SearchDisplayDelegate.h"

#include <QPointer>

// The inbox at "tt://header", the application's root screen: the conversation list of
// HeaderController under a search bar that searches message texts and recipient names, and the
// reminder that away mode is on.
//
// The search bar is the table's header, scrolled out of sight until the user pulls the list
// down. Typing searches the shared model (which both this list and the results list show); the
// text also becomes the bubbles' highlight, so the thread opened from a result marks the match.
// While results show, this table hides and the search bar and the inbox background move over to
// the results.
//
// Along the bottom, the banner slot ("header"): the table gives up the banner's height only
// while a banner has loaded. The slot is built when the ad manager starts (or at once when the
// view is made after that) and rebuilt on each renewal. Each time the inbox comes on screen it
// shows the first of the settings' inbox interstitials, until the user touches it.
//
// Main thread only.
class HeaderControllerExt : public HeaderController,
                            public SearchDisplayDelegate,
                            public AlertViewDelegate,
                            public AdHostScreen
{
    Q_OBJECT

public:
    static constexpr int kAwayAlertTag = 0;
    // How long after turning away mode off the messages are fetched.
    static constexpr double kGetMessagesDelay = 1.0;

    explicit HeaderControllerExt(QObject *parent = nullptr);
    ~HeaderControllerExt() override;

    // The plain list that draws the search results; null before the view is loaded.
    HeaderController *searchResultsController() const { return m_searchResults; }
    URLImageView *spoofBackgroundImageView() const { return m_spoofBackgroundImageView; }
    AlertView *awayAlert() const { return m_awayAlert; }
    BannerSlot *adSlot() const { return m_adSlot; }
    InterstitialView *interstitial() const { return m_interstitial; }

    // Queues a receive.
    void getMessages();

    void modelDidFinishLoad(Model *model) override;
    void modelDidChange(Model *model) override;

    void alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex) override;

    void searchDisplayControllerDidShowSearchResultsTableView(SearchDisplayController *controller,
                                                              TableView *tableView) override;
    void searchDisplayControllerWillHideSearchResultsTableView(SearchDisplayController *controller,
                                                               TableView *tableView) override;
    void
    searchDisplayControllerWillUnloadSearchResultsTableView(SearchDisplayController *controller,
                                                            TableView *tableView) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutTable() override;
    void willRotateToInterfaceOrientation(Orientation orientation, double duration) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;
    SearchDisplayController *makeSearchDisplayController(SearchBar *searchBar) override;

private:
    void showAwayReminder();
    // The search bar back as this table's header, the table shown again.
    void restoreSearchBarAsHeader();
    void reloadSearchResults();
    void followRowsWithEditButton();
    void layoutAdForCurrentOrientation(bool animated);
    void showInterstitial(Orientation orientation);
    void interstitialDismiss();

    QPointer<HeaderController> m_searchResults;
    QPointer<URLImageView> m_spoofBackgroundImageView;
    QPointer<AlertView> m_awayAlert;
    bool m_searchBarHiddenOnce = false;
    QPointer<BannerSlot> m_adSlot;
    QPointer<InterstitialView> m_interstitial;
};
