#pragma once

#include "ChatServiceContactPickerDelegate.h"
#include "ContactPickerSupport.h"

#include "platform/ui/tables/PlatformTable.h"
#include "platform/ui/tables/TableViewController.h"

#include <memory>

class ChatService;
class ChatServiceContactsDataSource;

// The table screen of one chat service's tab in the tabbed contact picker: the service's roster
// (or, for the texting service 0, the nearby users titled "Vicina"), a Cancel button and a search
// bar whose results are the roster's rows.
//
// A tap on a row is handled in one place (didSelectObject): on a check-mark row of a
// several-at-once service it toggles the tick; on the Compose row it hands the ticked rows to the
// delegate; on any other row it picks that row. Main thread only.
class ChatServiceContactPicker : public TableViewController
{
    Q_OBJECT

public:
    static ChatServiceContactPicker *
    chatServiceContactPickerWithChatService(const std::shared_ptr<ChatService> &service);

    explicit ChatServiceContactPicker(std::shared_ptr<ChatService> chatService,
                                      QObject *parent = nullptr);

    ChatServiceContactPickerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(ChatServiceContactPickerDelegate *delegate);
    std::shared_ptr<ChatService> chatService() const { return m_chatService; }
    std::shared_ptr<ChatServiceContactsDataSource> contactsDataSource() const;

    // The service picks several buddies at once (its select mode is "multi").
    bool isMultiSelect() const;
    // The ticked rows collected by the last loadMultiSelectionArray.
    QList<TableItemPtr> multiSelect() const { return m_multiSelect; }
    void loadMultiSelectionArray();
    // Collects the ticked rows and hands them to the delegate.
    void composeMulti();
    void cancel();

    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

protected:
    void loadView() override;

private:
    void toggle(const TableItemPtr &object, const IndexPath &atIndexPath);

    WeakDelegate<ChatServiceContactPickerDelegate> m_delegate;
    std::shared_ptr<ChatService> m_chatService;
    QList<TableItemPtr> m_multiSelect;
};
