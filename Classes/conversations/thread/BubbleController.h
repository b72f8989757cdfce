#pragma once

#include "BubbleCell.h"
#include "BubbleItems.h"
#include "Classes/conversations/SendBar.h"
#include "NotAvailableBars.h"
#include "ThreadSnapshot.h"

#include "Classes/conversations/BannerSlot.h"

#include "Classes/shell/ads/AdHostScreen.h"
#include "Classes/shell/screens/AppTableViewController.h"
#include "platform/ui/addressbook/UnknownPersonViewController.h"
#include "platform/ui/navigation/Toolbar.h"
#include "platform/ui/styles/StyledButton.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

class BubbleDataSource;
class ChatService;

// The screen of one conversation thread ("tt://thread/<id>"): the thread's messages as bubbles,
// the send bar at the bottom (or a bar saying why nothing can be sent now), a header with Call
// and contact buttons for texting threads, and edit mode with its toolbar for deleting several
// messages at once. A tap zooms one bubble; Ctrl+Shift+Z (the desktop's stand-in for shaking
// the phone) zooms them all with a cross-fade. While it is on top, its thread's new messages are
// not counted as unread.
//
// Send is refused while the thread has no parties (thread 0, parties that could not be read, or
// before the first load delivered): such a message would make a thread without recipients.
//
// The screen reads plain values only: the thread model loads the rows, the parties and the title
// on a worker and the screen takes them when the load delivers; it opens no database connection
// and asks no Recipient to load itself. Sending is the one write it starts on the main thread
// (Sender::sendNewMessage).
//
// Threading: main thread only. The screen owns its bars, its toolbar and the thread model; the
// model and the cells hold the screen only as a delegate that cannot dangle.
class BubbleController : public AppTableViewController,
                         public SendBarDelegate,
                         public BubbleCellDelegate,
                         public AdHostScreen,
                         public UnknownPersonViewControllerDelegate
{
    Q_OBJECT

public:
    static constexpr int kBarHeight = 49;
    static constexpr int kToolbarHeight = 44;
    static constexpr int kHeaderHeight = 40;
    static constexpr double kLayoutDuration = 0.25;
    static constexpr double kZoomFadeDuration = 0.5;
    // Rows measured at the bottom of the thread and on each side of a row coming on screen.
    static constexpr int kMeasuredRows = 40;
    static const QString kSendBarTextKey;
    static const QString kKeyboardVisibleKey;

    explicit BubbleController(int threadId, QObject *parent = nullptr);
    // The URL map's initializer: the thread id as decimal text.
    static BubbleController *initWithThreadIdString(const QString &threadId);
    ~BubbleController() override;

    int threadId() const { return m_threadId; }
    void setThreadId(int threadId);

    // The thread's parties as the last delivered load read them.
    QList<ThreadParty> parties() const { return m_parties; }
    std::shared_ptr<BubbleDataSource> bubbleDataSource() const { return m_model; }
    SendBar *sendBar() const { return m_sendBar; }
    RecipientsNotAvailableBar *recipientsNotAvailableBar() const
    {
        return m_recipientsNotAvailableBar;
    }
    ChatServicesNotAvailableBar *chatServicesNotAvailableBar() const
    {
        return m_chatServicesNotAvailableBar;
    }
    // The bar shown at the bottom outside edit mode.
    QWidget *bottomBar() const;
    Toolbar *actionToolbar() const { return m_actionToolbar; }
    StyledButton *deleteButton() const { return m_deleteButton; }
    StyledButton *selectAllButton() const { return m_selectAllButton; }
    StyledButton *deselectAllButton() const { return m_deselectAllButton; }
    StyledButton *callHeaderButton() const { return m_callHeaderButton; }
    StyledButton *contactInfoHeaderButton() const { return m_contactInfoHeaderButton; }

    bool allRecipientsAreKolvoSms() const { return m_allRecipientsAreKolvoSms; }
    bool allRecipientsAreAvailable() const { return m_allRecipientsAreAvailable; }
    void setAllRecipientsAreAvailable(bool available);
    bool allChatServicesAreAvailable() const { return m_allChatServicesAreAvailable; }
    void setAllChatServicesAreAvailable(bool available);
    bool keyboardVisible() const { return m_keyboardVisible; }
    bool viewIsLoaded() const { return m_viewIsLoaded; }
    // The banner slot ("footer") below the send bar.
    BannerSlot *adSlot() const { return m_adSlot; }

    void layoutViewsAnimated(bool animated, bool scrollToBottom);
    void buildHeaderButtonBar();

    // Contacts. Contact Info pushes the party's person screen (editing allowed); Add to Contacts
    // pushes the new-person screen filled with the party's number, which comes back here once
    // the person is stored and links the party to it.
    void call();
    void contactInfoOrAddToContacts();
    void contactInfo();
    void addToContacts();

    // UnknownPersonViewControllerDelegate
    void unknownPersonViewControllerDidResolveToPerson(
        UnknownPersonViewController *controller,
        const std::optional<AddressBookPerson> &person) override;

    // Edit mode, selection and zoom.
    void onEditButton() override;
    void onDoneButton() override;
    void selectAll();
    void deselectAll();
    void deleteSelected();
    int selectedCount() const { return m_selectedCount; }
    void setSelectedCount(int count);
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;
    BubbleItemPtr zoomedBubbleItem() const { return m_zoomedBubbleItem; }
    bool allZoomed() const { return m_allZoomed; }
    void unZoom();
    void toggleAllZoom();
    // While every bubble is zoomed, zooms the rows a load or an arrival made.
    void keepAllZoomed();
    QImage snapshotImage();
    void fadeFromImage(const QImage &from, const QImage &to);
    // The cross-fade's two picture views while it runs (null once it has ended).
    QLabel *fadeFromView() const { return m_imageView1; }
    QLabel *fadeToView() const { return m_imageView2; }
    bool motionEnded(Motion motion) override;

    // SendBarDelegate
    bool sendBarRecipientsAreValid(SendBar *sendBar) override;
    void sendBarSend(SendBar *sendBar) override;
    bool sendBarShouldResizeBy(SendBar *sendBar, int height) override;

    // BubbleCellDelegate
    void bubbleCellDoAction(BubbleCell *cell, const BubbleItemPtr &item, int action) override;

    // TableViewDelegate
    // Rows far from the bottom and from the rows on screen take a guessed height until they come
    // near the screen (BubbleControllerRows.cpp).
    int heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void willDisplayCell(TableView *tableView, TableViewCell *cell,
                         const IndexPath &indexPath) override;
    // Bubbles take their own selection mark in edit mode, not the table's delete control.
    TableViewDataSource::EditingStyle editingStyleForRowAtIndexPath(TableView *tableView,
                                                                    const IndexPath &) override;

    // ModelDelegate
    void modelDidFinishLoad(Model *model) override;
    void refresh() override;
    void modelDidUpdateObject(Model *model, const TableItemPtr &object,
                              const IndexPath &atIndexPath) override;
    void modelDidDeleteObject(Model *model, const TableItemPtr &object,
                              const IndexPath &atIndexPath) override;
    void modelDidEndUpdates(Model *model) override;

    void keyboardWillAppear(bool animated, const QRect &withBounds) override;
    void keyboardDidAppear(bool animated, const QRect &withBounds) override;
    void keyboardWillDisappear(bool animated, const QRect &withBounds) override;
    void keyboardDidDisappear(bool animated, const QRect &withBounds) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;
    void didRotateFromInterfaceOrientation(Orientation fromOrientation) override;

    bool persistView(QVariantMap &state) override;
    void restoreView(const QVariantMap &state) override;
    QVariantMap snapshotFields() const override;

protected:
    void viewWillDisappear(bool animated) override;
    void createAdSlot();
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void layoutTable() override;

private:
    // Takes the parties and title of the load that delivered, and what follows from them: the
    // bottom bar, the header and the title.
    void applyParties();
    // The service of a party as the chat service manager holds it; nullptr for none.
    static std::shared_ptr<ChatService> serviceOf(const ThreadParty &party);
    // Sets the thread's unread count to 0 off the main thread.
    void resetUnreadCount();
    void observe();
    void buildActionToolbar();
    void layoutHeaderButtons();
    void showBottomBar();
    void scrollToLastRow(bool animated);
    void keepOffsetWithinContent();
    void hideKeyboard();
    void setBubbleCellsEditing(bool editing, bool animated);
    void reverseLookupDictionaryInfoChanged();
    void chatServiceRosterChanged();
    void skinDidChange();
    void updateTitle();
    bool rowIsMeasured(int row) const;
    void measureRowsAround(int row);
    void relayoutMeasuredRows();

    int m_threadId = 0;
    QList<ThreadParty> m_parties;
    std::shared_ptr<BubbleDataSource> m_model;
    QPointer<SendBar> m_sendBar;
    QPointer<RecipientsNotAvailableBar> m_recipientsNotAvailableBar;
    QPointer<ChatServicesNotAvailableBar> m_chatServicesNotAvailableBar;
    QPointer<Toolbar> m_actionToolbar;
    QPointer<StyledButton> m_deleteButton;
    QPointer<StyledButton> m_selectAllButton;
    QPointer<StyledButton> m_deselectAllButton;
    QPointer<StyledButton> m_callHeaderButton;
    QPointer<StyledButton> m_contactInfoHeaderButton;
    QPointer<QLabel> m_imageView1;
    QPointer<QLabel> m_imageView2;
    bool m_allRecipientsAreKolvoSms = true;
    bool m_allRecipientsAreAvailable = true;
    bool m_allChatServicesAreAvailable = true;
    bool m_keyboardVisible = false;
    QSize m_keyboardSize;
    bool m_viewIsLoaded = false;
    QPointer<BannerSlot> m_adSlot;
    // A banner has been shown once on this screen.
    bool m_adWasDisplayed = false;
    bool m_focusEditorOnAppear = false;
    BubbleItemPtr m_zoomedBubbleItem;
    bool m_allZoomed = false;
    int m_selectedCount = 0;
    // Rows measured besides the last kMeasuredRows: [from, to).
    int m_measuredFrom = 0;
    int m_measuredTo = 0;
    bool m_remeasurePending = false;
};
