#pragma once

#include "platform/foundation/Archivable.h"
#include "platform/ui/tables/TableMessageItem.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <span>

class KolvoMessage;
class Recipient;
struct sqlite3;

// One party of an inbox row as the row was built: plain values, read once.
struct HeaderParty
{
    int recipientId = 0;
    QString phoneNumber;
    QString compositeName;
    QImage image;
    // The chat service's id; -1 for none.
    int chatServiceId = -1;
};

// A recipient as the inbox rows show it, read once however many rows it is in: its party, the
// picture (or, without one, the picture URL) a row of this recipient alone shows, and the corner
// mark of its chat service.
struct HeaderRecipient
{
    HeaderParty party;
    QImage picture;
    QString pictureUrl;
    QString dogearUrl;

    // Read from `recipient` on `db` (null: a connection of its own, when one is needed). The
    // picture and picture URL are read only `withPicture`.
    static HeaderRecipient of(Recipient &recipient, sqlite3 *db, bool withPicture);
};

// One inbox row: a conversation thread as plain values. Besides the message item's title, text,
// time, URL and picture URL it holds the thread's parties, the picture of a single recipient,
// the counts, the newest message's local id and status, and the chat service's corner mark. The
// title, picture and mark are computed when the row is built (updateWithDb), so drawing a row
// never reads the database.
//
// Threading: a row is built on one thread and not changed once the inbox model has published
// it; the model replaces a published row by a changed copy (clone()), so a cell may keep and draw
// the row it was given while another thread builds the next one. The parties are plain values,
// copied with the row.
class HeaderItem : public TableMessageItem, public Archivable
{
public:
    static const QString kArchiveClassName;
    // The thread screen's URL.
    static QString urlForThreadId(int threadId);

    // A row for a message the sender has just stored: its text, time, local id, status and
    // recipients, whose title, picture and mark come from the values the recipients hold (the
    // sender read them where it stored the message); nothing is read from the store, and the
    // counts stay 0.
    static std::shared_ptr<HeaderItem> itemWithMessage(const KolvoMessage &message);
    // Adds the class (and the recipients' and pictures' classes) to the keyed archives' table;
    // the inbox model does it when it is made.
    static void registerArchiveClass();

    std::shared_ptr<HeaderItem> clone() const { return std::make_shared<HeaderItem>(*this); }

    QList<HeaderParty> parties() const { return m_parties; }
    // Computes the title, picture and mark from the recipients on `db` (null: its own) and keeps
    // the parties' values.
    void setRecipients(const QList<std::shared_ptr<Recipient>> &recipients, sqlite3 *db);
    // The same from recipients read before: the title is the sorted names (a missing name
    // replaced by the formatted number), a single recipient gives its picture or picture URL,
    // and the mark shows when every recipient is on the same service.
    void setRecipients(std::span<const HeaderRecipient *const> recipients);
    // Reads the parties again by their ids (a party without an id by its number and service) and
    // recomputes the title (the sorted names, a missing name replaced by the formatted number),
    // the single recipient's picture or picture URL, and the chat service's corner mark.
    void updateWithDb(sqlite3 *db);

    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    // The corner mark of the chat service shared by every recipient; empty for none.
    QString dogearUrl() const { return m_dogearUrl; }
    void setDogearUrl(const QString &url) { m_dogearUrl = url; }

    int threadId() const { return m_threadId; }
    void setThreadId(int threadId) { m_threadId = threadId; }
    int messageCount() const { return m_messageCount; }
    int unreadMessageCount() const { return m_unreadMessageCount; }
    // Stores both counts; the row shows no count text, so the caption is cleared.
    void setMessageCount(int messageCount, int unreadMessageCount);
    int clientMessageId() const { return m_clientMessageId; }
    void setClientMessageId(int clientMessageId) { m_clientMessageId = clientMessageId; }
    int messageStatus() const { return m_messageStatus; }
    void setMessageStatus(int status) { m_messageStatus = status; }

    // True when this row sorts before `other`: the newer time first, a time that could not be
    // read after every readable one, and the higher thread id first among equal times, so that
    // the order never depends on the order the rows came in.
    bool isNewerThan(const HeaderItem &other) const;

    // The row as a plain list of values for the inbox archive (no keys, no object per recipient,
    // the time as milliseconds), so that a launch reads its rows back at a fraction of the cost
    // of keyed objects; and the row back from such a list, nullptr for a list this did not write.
    QVariantList plainValues() const;
    static std::shared_ptr<HeaderItem> itemWithPlainValues(const QVariantList &values);

    // Archivable (archives of earlier versions hold the rows as keyed objects).
    QString archiveClassName() const override;
    void encodeWithCoder(ArchiveCoder &coder) const override;

private:
    QList<HeaderParty> m_parties;
    QImage m_image;
    QString m_dogearUrl;
    int m_threadId = 0;
    int m_messageCount = 0;
    int m_unreadMessageCount = 0;
    int m_clientMessageId = 0;
    int m_messageStatus = 0;
};

using HeaderItemPtr = std::shared_ptr<HeaderItem>;
