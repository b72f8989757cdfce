#pragma once

#include "AppPickerTextField.h"
#include "ComposeControllerScrollView.h"
#include "pickers/MultiServiceContactPicker.h"

#include "Classes/conversations/SendBar.h"
#include "Classes/shell/screens/KolvoController.h"
#include "platform/ui/addressbook/UnknownPersonViewController.h"
#include "platform/ui/app/AlertViewDelegate.h"
#include "platform/ui/navigation/BarButtonItem.h"

#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QVariantMap>

class PhoneNumbersDataSource;

// The screen on which the user starts a conversation or forwards a message
// ("tt://compose/<mode>", modal): the "To:" token field in a scroll view at the top, the send bar
// at the bottom. Modes: "new" and any unknown name (plain), "forward" (titled so), "vicina" and
// "onlinebuddies" (the contact picker opens on the nearby tab or on the first ready chat service
// as soon as the screen shows), "quiplet" (the microblog service's short code as the one token,
// the cursor in the message). The query's "message_text" goes into the editor (cut to the message
// limit) and "initial_thread_id" names the thread the user came from.
//
// Send stores the recipients not stored yet (each keeps the chat service its token was made on),
// stores the message through the Sender and queues it, pushes the message's thread onto the
// inbox's stack unless the message went back to the thread the screen came from, and closes.
//
// While the screen lives it holds a mapping of "tt://settings/vicina" under its own name, so
// its removal never takes the application's mapping of that URL away.
//
// Threading: main thread only. The screen owns its views and the screens it presents; the field,
// the bar, the picker, the alerts and the person screen hold it only as a delegate that cannot
// dangle.
class ComposeController2 : public KolvoController,
                           public AppPickerTextFieldDelegate,
                           public SendBarDelegate,
                           public MultiServiceContactPickerDelegate,
                           public AlertViewDelegate,
                           public UnknownPersonViewControllerDelegate
{
    Q_OBJECT

public:
    enum AlertTag { AwayAlertTag = 0, VicinaOfferAlertTag = 1, RecipientCapAlertTag = 2 };

    static constexpr int kToFieldHeight = 45;
    static constexpr int kSendBarHeight = 49;
    static constexpr double kLayoutDuration = 0.25;
    static constexpr double kUpdateSendButtonDelay = 0.1;
    static constexpr double kRestoreTextDelay = 0.5;
    static const QString kVicinaSettingsURL;
    static const QString kVicinaSettingsClassName;
    static const QString kQuipletPhoneNumber;

    // View-state keys.
    static const QString kTextKey;
    static const QString kSendBarHeightKey;
    static const QString kCellDescrsKey;
    static const QString kPhoneNumberKey;
    static const QString kChatServiceIdKey;
    static const QString kManualEntryKey;
    static const QString kImageUrlKey;
    static const QString kSubtitleKey;

    // The navigator's initialiser: the mode's name and the URL's query.
    ComposeController2(const QString &name, const QVariantMap &query, QObject *parent = nullptr);
    static ComposeController2 *initWithName(const QString &name, const QVariantMap &query);
    ~ComposeController2() override;

    // Where the bars go for a screen of `width` x `height` (below the navigation bar), a
    // keyboard `keyboardHeight` high and a send bar that wants `sendBarHeight`: the send bar
    // never leaves the token area less than kToFieldHeight.
    struct Layout
    {
        QRect sendBar;
        QRect scrollView;
    };
    static Layout layoutFor(int width, int height, int keyboardHeight, int sendBarHeight,
                            bool searchResultsShown);

    ComposeControllerScrollView *scrollView() const { return m_scrollView; }
    AppPickerTextField *recipientPickerTextField() const { return m_recipientPickerTextField; }
    SendBar *sendBar() const { return m_sendBar; }
    QString initialText() const { return m_initialText; }
    QString initialThreadId() const { return m_initialThreadId; }
    int threadId() const { return m_threadId; }
    void setThreadId(int threadId) { m_threadId = threadId; }
    bool searchResultsShown() const { return m_searchResultsShown; }
    bool isVicinaComposeRequest() const { return m_isVicinaComposeRequest; }
    bool isOnlineBuddiesRequest() const { return m_isOnlineBuddiesRequest; }
    bool isQuipletRequest() const { return m_isQuipletRequest; }
    BarButtonItem *cancelContainer() const { return m_cancelContainer; }
    BarButtonItem *vicinaContainer() const { return m_vicinaContainer; }
    QPushButton *contactAddButton() const { return m_contactAddButton; }
    // The picker on screen, or nullptr.
    MultiServiceContactPicker *recipientPicker() const { return m_picker; }
    // The person screen of "Add to Contacts" while it is pushed, or nullptr.
    UnknownPersonViewController *unknownPersonScreen() const { return m_unknownPerson; }

    // The left navigation button: closes unless the delegate says no.
    void cancel();
    void layoutViews();
    void layoutViewsAnimated(bool animated);
    void vicina();
    void showRecipientPicker();

    bool allRecipientsAreValid();
    bool isMaxRecipients() const;
    bool isRecipientAlreadySelected(const TableItemPtr &object) const;

    bool persistView(QVariantMap &state) override;
    void restoreView(const QVariantMap &state) override;
    void keyboardDidAppear(bool animated, const QRect &withBounds) override;
    void keyboardDidDisappear(bool animated, const QRect &withBounds) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;
    void didRotateFromInterfaceOrientation(Orientation fromOrientation) override;
    void skinDidChange() override;

    // AppPickerTextFieldDelegate
    bool shouldAddCellWithObject(const TableItemPtr &object) override;
    // At the recipient cap the person is told so, and what they typed stays.
    bool pickerTextFieldDidRefuseObject(AppPickerTextField *field,
                                        const TableItemPtr &object) override;
    void textFieldDidAddCellAtIndex(TokenField *field, int index) override;
    void textFieldDidRemoveCellAtIndex(TokenField *field, int index) override;
    bool textFieldShouldChangeCharactersInRange(TextField *field, const TextRange &range,
                                                const QString &replacementString) override;
    bool textFieldShouldReturn(TextField *field) override;
    void textFieldDidEndEditing(TextField *field) override;
    void textFieldDidResize(TokenField *field) override;
    void pickerTextFieldExtWillShowSearchResultsWindow(AppPickerTextField *field,
                                                       bool show) override;
    void pickerTextFieldExtTouchesMoved() override;
    void addContact(const TableItemPtr &object) override;

    // SendBarDelegate
    bool sendBarRecipientsAreValid(SendBar *sendBar) override;
    void sendBarSend(SendBar *sendBar) override;
    bool sendBarShouldResizeBy(SendBar *sendBar, int height) override;

    // MultiServiceContactPickerDelegate
    void multiServiceContactPickerDidSelectObject(MultiServiceContactPicker *picker,
                                                  const TableItemPtr &object,
                                                  bool dismiss) override;
    void multiServiceContactPickerDismiss(MultiServiceContactPicker *picker) override;
    void multiServiceContactPickerDidCancel(MultiServiceContactPicker *picker) override;

    // AlertViewDelegate: the away notice and the Vicina offer.
    void alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex) override;

    // UnknownPersonViewControllerDelegate
    void unknownPersonViewControllerDidResolveToPerson(
        UnknownPersonViewController *controller,
        const std::optional<AddressBookPerson> &person) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void createLeftNavigationItem();
    void createRightNavigationItem();
    void showAwayNotice();
    void applyInitialText();
    void applyInitialState();
    void addQuipletRecipient();
    void dismissPicker();
    void scheduleSendButtonUpdate();
    int keyboardHeight() const;

    QPointer<ComposeControllerScrollView> m_scrollView;
    QPointer<AppPickerTextField> m_recipientPickerTextField;
    std::shared_ptr<PhoneNumbersDataSource> m_dataSource;
    QString m_initialText;
    bool m_hasInitialText = false;
    QString m_initialThreadId;
    QPointer<SendBar> m_sendBar;
    QVariantMap m_initialState;
    int m_threadId = 0;
    bool m_searchResultsShown = false;
    bool m_isVicinaComposeRequest = false;
    bool m_isOnlineBuddiesRequest = false;
    bool m_isQuipletRequest = false;
    bool m_quipletRecipientAdded = false;
    QPointer<BarButtonItem> m_cancelContainer;
    QPointer<BarButtonItem> m_vicinaContainer;
    QPointer<QPushButton> m_contactAddButton;
    QPointer<MultiServiceContactPicker> m_picker;
    QPointer<UnknownPersonViewController> m_unknownPerson;
    // The notice of the recipient cap while it shows: one at a time.
    QPointer<AlertView> m_recipientCapAlert;
    QSize m_keyboardSize;
};
