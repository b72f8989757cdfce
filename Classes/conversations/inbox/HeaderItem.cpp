/*
 * Builds an inbox row from a message, from recipients or from saved data, and writes it back out
 * in two forms. Recipients are first reduced to plain HeaderRecipient values, either as held or
 * read through a database handle, and one setRecipients() derives title, picture and m_dogearUrl
 * from them. The positional list of plainValues() and the keyed archive each have a reader that
 * refuses the whole row on a bad value. Both readers restore the derived fields directly instead
 * of working them out again.
 */
#include "HeaderItem.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/Recipient.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/styles/ImageCoding.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/ArchiveCoder.h"
#include "platform/foundation/KeyedArchive.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

// Written with each archived row and used to register its decoder, so changing it cuts off rows
// already archived.
const QString HeaderItem::kArchiveClassName = u"HeaderItem"_s;

namespace {

// The message item's own fields.
const QString kUrlKey = u"URL"_s;
// The encoder and the decoder share these keys; a changed key leaves the value in existing
// archives unfound.
const QString kTextKey = u"text"_s;
const QString kTitleKey = u"title"_s;
const QString kCaptionKey = u"caption"_s;
const QString kTimestampKey = u"timestamp"_s;
const QString kImageUrlKey = u"imageURL"_s;
// The row's fields.
const QString kRecipientsKey = u"_recipients"_s;
const QString kImageKey = u"image"_s;
const QString kThreadIdKey = u"threadId"_s;
const QString kMessageCountKey = u"messageCount"_s;
const QString kUnreadMessageCountKey = u"unreadMessageCount"_s;
const QString kClientMessageIdKey = u"clientMessageId"_s;
const QString kMessageStatusKey = u"messageStatus"_s;
const QString kDogearUrlKey = u"dogearUrl"_s;

bool fitsInt(qint64 value)
{
    // Checked on the 64-bit value, before any cast could cut it down.
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// A null text travels as an empty slot, so that it comes back null rather than empty.
QVariant plainText(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

// A text slot: a text, or empty for a null text; nothing for a value of another kind.
std::optional<QString> stringValueOf(const QVariant &value)
{
    // An invalid variant is the empty slot plainText() writes for a null text, so a null QString
    // is a good result here; nullopt alone means refusal.
    if (!value.isValid())
        return QString();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// An integer slot that fits an int.
std::optional<int> intOf(const QVariant &value)
{
    // plainValues() stores its numbers as qint64, so a number of another type is refused and not
    // converted.
    if (value.typeId() != QMetaType::LongLong || !fitsInt(value.toLongLong()))
        return std::nullopt;
    return int(value.toLongLong());
}

// A picture slot: an empty slot or a picture object.
std::optional<QImage> imageOf(const QVariant &value)
{
    if (!value.isValid())
        return QImage();
    // The type is tested before the value is taken out, as a failed conversion would give a null
    // pointer that looks like an object without a picture.
    if (value.metaType() != QMetaType::fromType<ArchivablePtr>())
        return std::nullopt;
    return ImageCoding::imageOf(value.value<ArchivablePtr>());
}

// The counterpart of imageOf(): a null image becomes an empty slot and comes back as a null image.
QVariant plainImage(const QImage &image)
{
    return image.isNull() ? QVariant()
                          : QVariant::fromValue(ArchivablePtr(ImageCoding::archivable(image)));
}

// The slots of a row's plain list, and of each recipient's list within it.
enum PlainSlot {
    // The order is the format: values are written and read by position. Moving a slot makes saved
    // lists read wrongly, and adding one changes PlainSlotCount, now 13, so that lists of the
    // former length are refused.
    ThreadIdSlot,
    TextSlot,
    TitleSlot,
    CaptionSlot,
    TimestampSlot,
    ImageUrlSlot,
    RecipientsSlot,
    ImageSlot,
    MessageCountSlot,
    UnreadMessageCountSlot,
    ClientMessageIdSlot,
    MessageStatusSlot,
    DogearUrlSlot,
    PlainSlotCount
};
// Has to match the order of the fields list in plainValues(). The chat service id has no slot, so
// a row read back keeps HeaderParty's default for it.
enum RecipientSlot { RecipientIdSlot, NumberSlot, NameSlot, PictureSlot, RecipientSlotCount };

int serviceIdOf(const std::shared_ptr<ChatService> &service)
{
    // The -1 for a missing service is the value setRecipients() tests for.
    return service ? service->serviceId() : -1;
}

// A recipient's values as it holds them, without reading the store.
HeaderRecipient heldValues(const Recipient &recipient)
{
    HeaderRecipient values;
    const std::shared_ptr<ChatService> service = recipient.getChatService();
    values.party = {recipient.recipientId(), recipient.phoneNumber(), recipient.compositeName(),
                    recipient.image(), serviceIdOf(service)};
    if (service)
        values.dogearUrl = service->dogearUrl();
    values.picture = recipient.image();
    // The URL is only a fallback, filled in when there is no picture at hand.
    if (values.picture.isNull())
        values.pictureUrl = recipient.imageUrl();
    return values;
}

// The values in a list of pointers, for setRecipients.
std::vector<const HeaderRecipient *> pointersTo(const std::vector<HeaderRecipient> &values)
{
    // The pointers lead into the given vector, so it must stay alive and unchanged for as long as
    // they are used.
    std::vector<const HeaderRecipient *> pointers;
    pointers.reserve(values.size());
    for (const HeaderRecipient &value : values)
        pointers.push_back(&value);
    return pointers;
}

} // namespace

QString HeaderItem::urlForThreadId(int threadId)
{
    return u"tt://thread/"_s + QString::number(threadId);
}

// Makes a row from a message without a database handle. Title and picture follow from the
// recipients; the message counts are left to the caller.
std::shared_ptr<HeaderItem> HeaderItem::itemWithMessage(const KolvoMessage &message)
{
    auto item = std::make_shared<HeaderItem>();
    item->setText(message.text());
    item->setTimestamp(message.timeStamp());
    item->setThreadId(message.threadId());
    item->setURL(urlForThreadId(message.threadId()));
    item->setClientMessageId(message.clientMessageId());
    item->setMessageStatus(message.status());
    // The values as held (the sender read them where it stored the message): the main thread
    // opens no connection for a row that the rebuild following it reads anew.
    std::vector<HeaderRecipient> values;
    for (const std::shared_ptr<Recipient> &recipient : message.recipients()) {
        // Null recipients are skipped because heldValues() takes a reference.
        if (recipient)
            values.push_back(heldValues(*recipient));
    }
    item->setRecipients(pointersTo(values));
    return item;
}

// Reads one recipient's values through the given handle. The service it already holds is
// preferred, and the store is asked only when there is none.
HeaderRecipient HeaderRecipient::of(Recipient &recipient, sqlite3 *db, bool withPicture)
{
    HeaderRecipient values;
    HeaderParty &party = values.party;
    party.compositeName = recipient.compositeNameWithDb(db);
    party.phoneNumber = recipient.phoneNumberWithDb(db);
    party.recipientId = recipient.recipientId();
    party.image = recipient.image();
    std::shared_ptr<ChatService> service = recipient.getChatService();
    if (!service)
        service = recipient.chatServiceWithDb(db);
    party.chatServiceId = serviceIdOf(service);
    if (service)
        values.dogearUrl = service->dogearUrl();
    // Only a row with a single recipient shows a picture, so the caller spares a group these
    // reads.
    if (withPicture) {
        values.picture = recipient.imageWithDb(db);
        if (values.picture.isNull())
            values.pictureUrl = recipient.imageUrlWithDb(db);
    }
    return values;
}

void HeaderItem::setRecipients(const QList<std::shared_ptr<Recipient>> &recipients, sqlite3 *db)
{
    QList<std::shared_ptr<Recipient>> held = recipients;
    // Nulls go before the size is looked at: a list of one recipient and one null counts as a
    // single recipient and gets its picture.
    if (held.contains(nullptr))
        held.removeAll(nullptr);
    // One connection for every recipient rather than one per getter.
    SqliteConnection connection =
        held.isEmpty() ? SqliteConnection() : SqliteConnection::borrowOrOpen(db);
    std::vector<HeaderRecipient> values;
    values.reserve(size_t(held.size()));
    for (const std::shared_ptr<Recipient> &recipient : std::as_const(held))
        values.push_back(HeaderRecipient::of(*recipient, connection.handle(), held.size() == 1));
    setRecipients(pointersTo(values));
}

// Rebuilds the parties and all that derives from them. One recipient gives the row its name and
// picture; several give a sorted list of names and no picture; none gives an empty title. Values
// from the previous recipients are cleared on the way, so a row can be set again.
void HeaderItem::setRecipients(std::span<const HeaderRecipient *const> recipients)
{
    m_parties.clear();
    m_parties.reserve(qsizetype(recipients.size()));
    QStringList names;
    // The mark shows only when every recipient is on the same service; -1 stands for none.
    int previousService = -1;
    bool mixed = false;
    for (const HeaderRecipient *recipient : recipients) {
        const HeaderParty &party = recipient->party;
        // The first recipient has nothing to be compared with, which is what the starting -1
        // expresses.
        if (previousService != -1 && party.chatServiceId != previousService)
            mixed = true;
        previousService = party.chatServiceId;
        // A blank name gives way to the phone number, so "Ann" stays "Ann" and a name of spaces
        // shows the number.
        QString name = party.compositeName.trimmed().isEmpty()
                           ? KolvoAdditions::stringAsPhoneNumber(party.phoneNumber)
                           : party.compositeName;
        if (recipients.size() == 1)
            setTitle(name);
        else
            names.append(std::move(name));
        m_parties.append(party);
    }
    if (recipients.size() != 1) {
        // Sorting makes the title independent of the order of the recipients. The comparison is
        // case-sensitive by character code, so "Zoe" comes before "adam".
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return a.compare(b) < 0; });
        QString title;
        for (const QString &name : std::as_const(names)) {
            // The separator waits until the title holds visible text, so blank names at the front
            // leave no leading comma. "Cy" and "Ann" become "Ann, Cy".
            if (!title.trimmed().isEmpty())
                title += u", "_s;
            title += name;
        }
        setTitle(title);
    }

    // Cleared first, since a row that went from one recipient to several must not keep the old
    // picture.
    m_image = QImage();
    setImageURL(QString());
    if (recipients.size() == 1) {
        m_image = recipients.front()->picture;
        // The party gets the same picture as the row, replacing the one it was copied with.
        m_parties.first().image = m_image;
        if (m_image.isNull())
            setImageURL(recipients.front()->pictureUrl);
    }

    m_dogearUrl.clear();
    // Services 3 and 3 take the URL of the last recipient; 3 and 5 leave it empty.
    if (!mixed && previousService != -1)
        m_dogearUrl = recipients.back()->dogearUrl;
}

// Looks the recipients up again from the parties and derives the row anew. They are gathered in a
// list of their own first, because setRecipients() clears m_parties.
void HeaderItem::updateWithDb(sqlite3 *db)
{
    QList<std::shared_ptr<Recipient>> recipients;
    for (const HeaderParty &party : std::as_const(m_parties)) {
        // Id 0 means no stored recipient, so the phone number and its service identify the party.
        if (party.recipientId != 0)
            recipients.append(Recipient::recipientWithId(party.recipientId));
        else
            recipients.append(Recipient::recipientWithPhoneNumber(
                party.phoneNumber,
                ChatServiceManager::sharedInstance().chatServiceByServiceId(party.chatServiceId)));
    }
    setRecipients(recipients, db);
}

void HeaderItem::setMessageCount(int messageCount, int unreadMessageCount)
{
    m_messageCount = messageCount;
    m_unreadMessageCount = unreadMessageCount;
    // New counts drop the caption. Both readers therefore set the count fields directly, as a call
    // here would lose the caption they have just restored.
    setCaption(QString());
}

// Orders rows by time, with dated rows ahead of undated ones. Equal times, or two missing ones,
// fall back to the higher thread id, so threads 7 and 4 with the same time come as 7, 4. That
// tie-break keeps the order the same from one sort to the next.
bool HeaderItem::isNewerThan(const HeaderItem &other) const
{
    const QDateTime mine = timestamp();
    const QDateTime theirs = other.timestamp();
    if (mine.isValid() != theirs.isValid())
        return mine.isValid();
    if (mine.isValid() && mine != theirs)
        return mine > theirs;
    return m_threadId > other.m_threadId;
}

// Flattens the row into a list that itemWithPlainValues() can read back. Numbers are widened to
// qint64, the one integer type that reader accepts.
QVariantList HeaderItem::plainValues() const
{
    QVariantList recipients;
    for (const HeaderParty &party : m_parties) {
        const QVariantList fields{qint64(party.recipientId), plainText(party.phoneNumber),
                                  plainText(party.compositeName), plainImage(party.image)};
        recipients.append(QVariant(fields)); // one slot, not the fields spliced in
    }
    const QDateTime time = timestamp();
    QVariantList values(PlainSlotCount);
    values[ThreadIdSlot] = qint64(m_threadId);
    values[TextSlot] = plainText(text());
    values[TitleSlot] = plainText(title());
    values[CaptionSlot] = plainText(caption());
    // An invalid time becomes an empty slot; otherwise it would turn into a number and come back
    // as a real date.
    values[TimestampSlot] = time.isValid() ? QVariant(time.toMSecsSinceEpoch()) : QVariant();
    values[ImageUrlSlot] = plainText(imageURL());
    values[RecipientsSlot] = recipients;
    values[ImageSlot] = plainImage(m_image);
    values[MessageCountSlot] = qint64(m_messageCount);
    values[UnreadMessageCountSlot] = qint64(m_unreadMessageCount);
    values[ClientMessageIdSlot] = qint64(m_clientMessageId);
    values[MessageStatusSlot] = qint64(m_messageStatus);
    values[DogearUrlSlot] = plainText(m_dogearUrl);
    return values;
}

// Reads a list made by plainValues() and returns null unless every slot has the expected type and
// range. All row slots are checked before an item is made, so no half-filled row gets out.
std::shared_ptr<HeaderItem> HeaderItem::itemWithPlainValues(const QVariantList &values)
{
    // The size is checked first, as the slots below are accessed by index without further checks.
    if (values.size() != PlainSlotCount)
        return nullptr;
    const std::optional<int> threadId = intOf(values[ThreadIdSlot]);
    const std::optional<int> messageCount = intOf(values[MessageCountSlot]);
    const std::optional<int> unreadCount = intOf(values[UnreadMessageCountSlot]);
    const std::optional<int> clientMessageId = intOf(values[ClientMessageIdSlot]);
    const std::optional<int> status = intOf(values[MessageStatusSlot]);
    const std::optional<QString> text = stringValueOf(values[TextSlot]);
    const std::optional<QString> title = stringValueOf(values[TitleSlot]);
    const std::optional<QString> caption = stringValueOf(values[CaptionSlot]);
    const std::optional<QString> imageUrl = stringValueOf(values[ImageUrlSlot]);
    const std::optional<QString> dogearUrl = stringValueOf(values[DogearUrlSlot]);
    const std::optional<QImage> image = imageOf(values[ImageSlot]);
    const QVariant &time = values[TimestampSlot];
    // A thread id must be at least 1. The time may be missing, but if present it has to be a
    // 64-bit integer.
    if (!threadId || *threadId <= 0 || !messageCount || !unreadCount || !clientMessageId ||
        !status || !text || !title || !caption || !imageUrl || !dogearUrl || !image ||
        (time.isValid() && time.typeId() != QMetaType::LongLong) ||
        values[RecipientsSlot].typeId() != QMetaType::QVariantList)
        return nullptr;

    QList<HeaderParty> parties;
    for (const QVariant &entry : values[RecipientsSlot].toList()) {
        const QVariantList fields = entry.toList();
        // One bad recipient refuses the whole row, since leaving it out would give a row whose
        // title and parties disagree.
        if (entry.typeId() != QMetaType::QVariantList || fields.size() != RecipientSlotCount)
            return nullptr;
        const std::optional<int> id = intOf(fields[RecipientIdSlot]);
        const std::optional<QString> number = stringValueOf(fields[NumberSlot]);
        const std::optional<QString> name = stringValueOf(fields[NameSlot]);
        const std::optional<QImage> picture = imageOf(fields[PictureSlot]);
        // Id 0 is allowed, for a party known only by its number; negative ids are not.
        if (!id || *id < 0 || !number || !name || !picture)
            return nullptr;
        HeaderParty party;
        party.recipientId = *id;
        party.phoneNumber = *number;
        party.compositeName = *name;
        party.image = *picture;
        parties.append(party);
    }

    auto item = std::make_shared<HeaderItem>();
    item->setURL(urlForThreadId(*threadId));
    item->setText(*text);
    item->setTitle(*title);
    item->setCaption(*caption);
    // The slot holds milliseconds since the epoch, so the time comes back in UTC. An empty slot
    // leaves the item's timestamp unset.
    if (time.isValid())
        item->setTimestamp(QDateTime::fromMSecsSinceEpoch(time.toLongLong(), Qt::UTC));
    item->setImageURL(*imageUrl);
    // Set directly because setRecipients() would replace the stored title, picture and image URL
    // with derived ones.
    item->m_parties = parties;
    item->setImage(*image);
    item->setThreadId(*threadId);
    item->m_messageCount = *messageCount;
    item->m_unreadMessageCount = *unreadCount;
    item->setClientMessageId(*clientMessageId);
    item->setMessageStatus(*status);
    item->setDogearUrl(*dogearUrl);
    return item;
}

QString HeaderItem::archiveClassName() const
{
    return kArchiveClassName;
}

// Writes the keyed form that the decoder in registerArchiveClass() reads. The URL is written too,
// though that decoder derives it from the thread id.
void HeaderItem::encodeWithCoder(ArchiveCoder &coder) const
{
    coder.encodeString(URL(), kUrlKey);
    coder.encodeString(text(), kTextKey);
    coder.encodeString(title(), kTitleKey);
    coder.encodeString(caption(), kCaptionKey);
    coder.encodeDate(timestamp(), kTimestampKey);
    coder.encodeString(imageURL(), kImageUrlKey);
    // Earlier versions read the parties back as keyed recipients: they are written so.
    QVariantList recipients;
    for (const HeaderParty &party : m_parties) {
        auto recipient = Recipient::recipientWithId(party.recipientId);
        recipient->setPhoneNumber(party.phoneNumber);
        recipient->setCompositeName(party.compositeName);
        // A recipient's picture is set only when the party has one.
        if (!party.image.isNull())
            recipient->setImage(party.image);
        recipients.append(QVariant::fromValue(ArchivablePtr(recipient)));
    }
    coder.encodeVariant(recipients, kRecipientsKey);
    coder.encodeObject(ImageCoding::archivable(m_image), kImageKey);
    coder.encodeInt64(m_threadId, kThreadIdKey);
    coder.encodeInt64(m_messageCount, kMessageCountKey);
    coder.encodeInt64(m_unreadMessageCount, kUnreadMessageCountKey);
    coder.encodeInt64(m_clientMessageId, kClientMessageIdKey);
    coder.encodeInt64(m_messageStatus, kMessageStatusKey);
    coder.encodeString(m_dogearUrl, kDogearUrlKey);
}

void HeaderItem::registerArchiveClass()
{
    // An archived row contains Recipient objects, so their class has to be known to the archive as
    // well.
    Recipient::registerArchiveClass();
    KeyedArchive::registerClass(kArchiveClassName, [](const ArchiveCoder &coder) -> ArchivablePtr {
        auto item = std::make_shared<HeaderItem>();
        // Numbers are decoded at full width and narrowed only after the check. A thread id of
        // 4294967301 cast straight to int would typically become 5 and point at another thread.
        const qint64 threadId = coder.decodeInt64ForKey(kThreadIdKey);
        const qint64 messageCount = coder.decodeInt64ForKey(kMessageCountKey);
        const qint64 unreadCount = coder.decodeInt64ForKey(kUnreadMessageCountKey);
        const qint64 clientMessageId = coder.decodeInt64ForKey(kClientMessageIdKey);
        const qint64 status = coder.decodeInt64ForKey(kMessageStatusKey);
        // A row that names no thread, or numbers that were never ints, is not one we wrote.
        if (threadId <= 0 || !fitsInt(threadId) || !fitsInt(messageCount) ||
            !fitsInt(unreadCount) || !fitsInt(clientMessageId) || !fitsInt(status))
            return nullptr;
        QList<HeaderParty> parties;
        const QVariant stored = coder.decodeVariantForKey(kRecipientsKey);
        // Missing recipients are accepted and give a row without parties; a value that is no list
        // refuses the row.
        if (stored.isValid() && stored.typeId() != QMetaType::QVariantList)
            return nullptr;
        for (const QVariant &entry : stored.toList()) {
            // An entry that is not a Recipient casts to null, and the row is refused.
            auto recipient = std::dynamic_pointer_cast<Recipient>(entry.value<ArchivablePtr>());
            if (!recipient)
                return nullptr;
            // The fields as archived: nothing is read from the store.
            HeaderParty party;
            party.recipientId = recipient->recipientId();
            party.phoneNumber = recipient->phoneNumber();
            party.compositeName = recipient->compositeName();
            party.image = recipient->image();
            const std::shared_ptr<ChatService> service = recipient->getChatService();
            party.chatServiceId = serviceIdOf(service);
            parties.append(party);
        }
        item->setURL(urlForThreadId(int(threadId)));
        item->setText(coder.decodeStringForKey(kTextKey));
        item->setTitle(coder.decodeStringForKey(kTitleKey));
        item->setCaption(coder.decodeStringForKey(kCaptionKey));
        item->setTimestamp(coder.decodeDateForKey(kTimestampKey));
        item->setImageURL(coder.decodeStringForKey(kImageUrlKey));
        // The decoded title and picture stand as archived, so the parties go in without
        // setRecipients().
        item->m_parties = parties;
        item->setImage(ImageCoding::imageOf(coder.decodeObjectForKey(kImageKey)));
        item->setThreadId(int(threadId));
        item->m_messageCount = int(messageCount);
        item->m_unreadMessageCount = int(unreadCount);
        item->setClientMessageId(int(clientMessageId));
        item->setMessageStatus(int(status));
        item->setDogearUrl(coder.decodeStringForKey(kDogearUrlKey));
        return item;
    });
}
