#pragma once

#include "CustomPickerDataSource.h"

#include <QImage>
#include <QVariantMap>

#include <memory>

class ChatService;
class CustomPickerTableItem;
struct Notification;

// The rows of one chat service's roster in letter sections: "name (presence)" (with the
// proximity when the buddy has one), only buddies whose presence is pickable while the service
// is ready, filtered by the search text over the whole row text. Each row is a
// CustomPickerTableItem whose userInfo is the buddy's Recipient on the service it was listed on.
//
// A section is titled by the first whole character of its rows' text; sections are ordered
// ignoring case. The rows are built again, and the delegates told, when the service's roster
// changes and when the search text changes; a row ticked before keeps its tick when the same
// buddy is listed again.
//
// The source keeps its service. Main thread only: the roster is read as one snapshot.
class ChatServiceContactsDataSource : public CustomPickerDataSource
{
public:
    static std::shared_ptr<ChatServiceContactsDataSource>
    chatServiceContactsDataSourceWithChatService(const std::shared_ptr<ChatService> &service);

    explicit ChatServiceContactsDataSource(std::shared_ptr<ChatService> chatService);
    ~ChatServiceContactsDataSource() override;

    std::shared_ptr<ChatService> chatService() const { return m_chatService; }
    QString searchText() const { return m_searchText; }

    // Rows with a check mark that a tap toggles (the nearby users); roster rows do not have one.
    virtual bool offersCheckMarks() const { return false; }

    // Builds the rows again from the service's current roster.
    void reloadRows();

    void search(const QString &text) override;
    void tableViewDidLoadModel(TableView *tableView) override;
    TableCellClass cellClassForObject(TableView *tableView, const TableItemPtr &object) override;
    QStringList sectionIndexTitlesForTableView(TableView *tableView) override;

    QString titleForEmpty() override;
    QString subtitleForEmpty() override;
    QImage imageForEmpty() override;
    QString titleForNoData();
    QString titleForLoading(bool reloading) override;

protected:
    bool hasSearchText() const { return !m_searchText.trimmed().isEmpty(); }
    // Whether a row text passes the search.
    bool matchesSearch(const QString &rowText) const;
    // Whether a roster item may be listed at all.
    bool isListable(const QVariantMap &rosterItem) const;
    // The buddy's name: "display_name", or the id for a buddy without one.
    static QString displayName(const QVariantMap &rosterItem);
    // A check-mark row for a roster item with its recipient.
    std::shared_ptr<CustomPickerTableItem> makeItem(const QVariantMap &rosterItem,
                                                    const QString &text) const;
    // Fills the sections from the roster.
    virtual void buildRows(const QVariantList &roster);

private:
    void rosterChanged(const Notification &notification);

    std::shared_ptr<ChatService> m_chatService;
    QString m_searchText;
    QImage m_defaultImage;
};
