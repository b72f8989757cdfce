#pragma once

#include "ChatServiceContactPickerDelegate.h"
#include "ContactPickerSupport.h"

#include "platform/ui/tables/PlatformTable.h"
#include "platform/ui/tables/TableViewController.h"

// The search results of a roster tab: a pick goes straight to the delegate (the tabbed picker),
// which closes the picker. Main thread only.
class ChatServiceContactSearchController : public TableViewController
{
    Q_OBJECT

public:
    explicit ChatServiceContactSearchController(QObject *parent = nullptr);

    ChatServiceContactPickerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(ChatServiceContactPickerDelegate *delegate) { m_delegate.set(delegate); }

    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

private:
    WeakDelegate<ChatServiceContactPickerDelegate> m_delegate;
};
