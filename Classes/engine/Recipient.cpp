/*
 * Holds one message recipient and fills it lazily from its database row, the address book, the
 * service's roster and the settings of two special contacts. Factories supply a number, an id or a
 * complete row. Getters ending in WithDb load through loadLocked() when needed, which takes the
 * row, applies the special names and marks the object loaded; invalidateLocked() undoes that.
 * m_mutex guards the members: methods ending in Locked expect it to be held, and store errors are
 * carried out of the locked scope before being reported.
 */
#include "Recipient.h"

#include "ChatService.h"
#include "ChatServiceManager.h"
#include "EngineHooks.h"
#include "RecipientStore.h"
#include "TeravoxContact.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/styles/ImageCoding.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/ArchiveCoder.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Localizer.h"
#include "platform/services/AddressBook.h"

#include <QPainter>

#include <limits>

const QString Recipient::kInfoChangedNotification = QStringLiteral("rld_info_changed");
const QString Recipient::kRecipientsKey = QStringLiteral("recipients");
const QString Recipient::kArchiveClassName = QStringLiteral("Recipient");

namespace {

// These strings are part of the saved archives, and encodeWithCoder() and the decoder below share
// them. Changing one would make the field unreadable in archives written before.
const QString kRecipientIdKey = QStringLiteral("recipientId");
const QString kPhoneNumberKey = QStringLiteral("_phoneNumber");
const QString kImageKey = QStringLiteral("_image");
const QString kCompositeNameKey = QStringLiteral("_compositeName");

const QString kTeravoxPhoneSetting = QStringLiteral("QZContactIPhone");
const QString kTeravoxImageSetting = QStringLiteral("QZContactImage");
const QString kTeravoxDefaultImage = QStringLiteral("bundle://contact-logo-50x50@2x.png");
const QString kTwitterPhoneSetting = QStringLiteral("TwitterContactPhone");
const QString kTwitterImageSetting = QStringLiteral("TwitterContactImage");
const QString kTwitterDefaultPhone = QStringLiteral("+40404");
const QString kTwitterDefaultImage = QStringLiteral("bundle://twitter-logo-50x50@2x.png");
const QString kTwitterName = QStringLiteral("Twitter");

// An empty setting counts as not set, so the special contacts keep their built-in numbers and
// pictures until a setting replaces them.
QString settingOr(const QString &key, const QString &fallback)
{
    const QString value = Settings::sharedInstance().getInitializedSettingForKey(key);
    return value.isEmpty() ? fallback : value;
}

// Recipients travel inside archived inbox rows, so the class must be known before any archive
// is read.
[[maybe_unused]] const bool kArchiveClassRegistered = (Recipient::registerArchiveClass(), true);

} // namespace

// Touches no database; the row is looked up when a getter first needs it. The number is normalised
// by its service up front, because the lookup uses it as stored here. Without a service it is kept
// as given, and loadLocked() cannot search by it, since a destination lookup needs both.
std::shared_ptr<Recipient>
Recipient::recipientWithPhoneNumber(const QString &phoneNumber,
                                    const std::shared_ptr<ChatService> &withChatService)
{
    auto recipient = std::make_shared<Recipient>();
    recipient->m_phoneNumber =
        withChatService ? withChatService->normalizedPhoneNumber(phoneNumber) : phoneNumber;
    recipient->m_chatService = withChatService;
    return recipient;
}

// With just the id set, the first load selects by id and takes the number and service from the
// row.
std::shared_ptr<Recipient> Recipient::recipientWithId(int recipientId)
{
    auto recipient = std::make_shared<Recipient>();
    recipient->m_recipientId = recipientId;
    return recipient;
}

// Reads the settings for this one row; a caller with many rows can read them once and use the
// overload below.
std::shared_ptr<Recipient> Recipient::recipientWithRow(const RecipientStore::Row &row)
{
    return recipientWithRow(row, SpecialContacts::fromSettings());
}

std::shared_ptr<Recipient> Recipient::recipientWithRow(const RecipientStore::Row &row,
                                                       const SpecialContacts &special)
{
    auto recipient = std::make_shared<Recipient>();
    std::lock_guard lock(recipient->m_mutex);
    // The order matters: the row supplies the number and service by which the special contacts are
    // recognised, and their names must replace those of the row. The last step marks the object
    // loaded, so later getters do not query for a row already at hand.
    recipient->takeRowLocked(row);
    recipient->updateWithTeravoxInfoLocked(special);
    recipient->finishLoadLocked(std::nullopt);
    return recipient;
}

// Answers a recipient in every case, even when the database cannot be opened or the insert fails;
// its id is then still 0. Both the lookup and the insert use the same connection.
std::shared_ptr<Recipient>
Recipient::findOrCreateRecipientWithPhoneNumber(const QString &phoneNumber,
                                                const std::shared_ptr<ChatService> &withChatService,
                                                bool withCannotCall, sqlite3 *withDb)
{
    Q_UNUSED(withCannotCall);
    auto recipient = recipientWithPhoneNumber(phoneNumber, withChatService);
    SqliteConnection connection = SqliteConnection::borrowOrOpen(withDb);
    if (!connection.isOpen()) {
        EngineHooks::reportSqliteError(connection.openResult(),
                                       QStringLiteral("unable to open database file"));
        return recipient;
    }
    // An id of 0 can mean "no such row" or "the lookup failed". m_loadFailed tells them apart:
    // inserting after a failed lookup could add a second row for a number that is already stored.
    // The inner scope releases the mutex before addWithDb() takes it.
    if (recipient->recipientIdWithDb(connection.handle()) == 0) {
        bool lookupFailed = false;
        {
            std::lock_guard lock(recipient->m_mutex);
            lookupFailed = recipient->m_loadFailed;
        }
        if (!lookupFailed)
            recipient->addWithDb(connection.handle());
    }
    return recipient;
}

// Fits the picture inside the target, keeps its proportions and centres it on a transparent
// canvas. A 100x50 picture for a 40x40 target is scaled to 40x20 and drawn at x 0, y 10. A null
// picture or a target without area gives a null image.
QImage Recipient::imageByScalingProportionallyToSize(const QImage &image, const QSize &targetSize)
{
    if (image.isNull() || targetSize.isEmpty())
        return QImage();
    const QImage scaled = image.scaled(targetSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage canvas(targetSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage((targetSize.width() - scaled.width()) / 2,
                      (targetSize.height() - scaled.height()) / 2, scaled);
    return canvas;
}

void Recipient::registerArchiveClass()
{
    // The picture is an object of its own inside the recipient's fields.
    ImageCoding::registerArchiveClass();
    KeyedArchive::registerClass(kArchiveClassName, [](const ArchiveCoder &coder) -> ArchivablePtr {
        // No lock is taken although setImageLocked() is used, because no other thread can know the
        // new object yet. Neither m_loaded nor the chat service is restored, so the first load
        // selects by id and refreshes the service and the address-book link from the row.
        auto recipient = std::make_shared<Recipient>();
        // Ids are archived as 64-bit integers but held as int; a value outside the int range would
        // be cut to some other recipient's id, so the object is refused instead.
        const qint64 id = coder.decodeInt64ForKey(kRecipientIdKey);
        if (id < 0 || id > std::numeric_limits<int>::max())
            return nullptr;
        recipient->m_recipientId = int(id);
        recipient->m_phoneNumber = coder.decodeStringForKey(kPhoneNumberKey);
        recipient->m_compositeName = coder.decodeStringForKey(kCompositeNameKey);
        QImage image = ImageCoding::imageOf(coder.decodeObjectForKey(kImageKey));
        if (image.isNull()) {
            // Archives of earlier versions hold the picture's own PNG bytes under the key.
            const QByteArray imageData = coder.decodeDataForKey(kImageKey);
            if (!imageData.isEmpty())
                image = QImage::fromData(imageData);
        }
        if (!image.isNull())
            recipient->setImageLocked(image);
        return recipient;
    });
}

// Lazy getters

QString Recipient::phoneNumberWithDb(sqlite3 *db)
{
    return loadedValue(db, [this] { return m_phoneNumber; });
}

std::shared_ptr<ChatService> Recipient::chatServiceWithDb(sqlite3 *db)
{
    return loadedValue(db, [this] { return m_chatService; });
}

int Recipient::abRecordIdWithDb(sqlite3 *db)
{
    return loadedValue(db, [this] { return m_abRecordId; });
}

bool Recipient::cannotCallWithDb(sqlite3 *db)
{
    return loadedValue(db, [this] { return m_cannotCall; });
}

bool Recipient::isAvailableWithDb(sqlite3 *db)
{
    // A recipient without a service is reported as not available.
    return loadedValue(
        db, [this] { return m_chatService && m_chatService->isAvailable(m_phoneNumber); });
}

// Answers the name already held, from the row, a setter or a special contact, and otherwise makes
// one up and keeps it. The texting service, id 0, uses the address-book name or else the formatted
// number. Other services use the roster's display name or else a placeholder.
QString Recipient::compositeNameWithDb(sqlite3 *db)
{
    std::optional<StoreError> error;
    QString value;
    {
        std::lock_guard lock(m_mutex);
        error = ensureLoadedLocked(db);
        // Tests for null and not for empty: an empty name that was set on purpose counts as a name
        // and is not replaced.
        if (m_compositeName.isNull()) {
            if (m_chatService && m_chatService->serviceId() == 0) {
                QString name;
                if (m_abRecordId != 0) {
                    if (const auto person =
                            AddressBook::sharedInstance().personWithRecordId(m_abRecordId))
                        name = person->compositeName();
                }
                m_compositeName =
                    name.isEmpty() ? KolvoAdditions::stringAsPhoneNumber(m_phoneNumber) : name;
            } else {
                const QString serviceName =
                    m_chatService ? m_chatService->name()
                                  : Localizer::localizedString(QStringLiteral("Offline"));
                // Placeholder for a user the roster does not name. Without a service the
                // unlocalised text is "Offline/Name unavailable".
                QString name = Localizer::format(
                    QStringLiteral("%@/%@"),
                    {serviceName, Localizer::localizedString(QStringLiteral("Name unavailable"))});
                const ChatService::Roster roster =
                    m_chatService ? m_chatService->rosterObjects() : nullptr;
                if (roster) {
                    for (const QVariant &entry : *roster) {
                        const QVariantMap item = entry.toMap();
                        // User ids are compared without regard to case. A matching entry that
                        // lacks a display name does not end the search, so a later one can still
                        // supply it.
                        if (item.value(QStringLiteral("id"))
                                    .toString()
                                    .compare(m_phoneNumber, Qt::CaseInsensitive) == 0 &&
                            item.contains(QStringLiteral("display_name"))) {
                            name = item.value(QStringLiteral("display_name")).toString();
                            break;
                        }
                    }
                }
                m_compositeName = name;
            }
        }
        value = m_compositeName;
    }
    // Reported after the scope above has released the mutex, so the hook does not run while this
    // recipient is locked.
    report(error);
    return value;
}

// Falls back to the contact's picture when none is held, and keeps it as a thumbnail. When the
// contact has no usable picture nothing is remembered, so the next call asks the address book
// again.
QImage Recipient::imageWithDb(sqlite3 *db)
{
    std::optional<StoreError> error;
    QImage value;
    {
        std::lock_guard lock(m_mutex);
        error = ensureLoadedLocked(db);
        if (m_image.isNull() && m_abRecordId != 0) {
            const auto person = AddressBook::sharedInstance().personWithRecordId(m_abRecordId);
            if (person && person->hasImageData()) {
                // Data that is not an image leaves the recipient without a picture.
                const QImage picture = QImage::fromData(person->imageData);
                if (!picture.isNull())
                    setImageLocked(picture);
            }
        }
        value = m_image;
    }
    report(error);
    return value;
}

// Prefers the URL from the row or a special contact and then asks the roster by user id. A blank
// roster value is ignored, so m_imageUrl stays null and a later call can pick up a URL once the
// roster has one.
QString Recipient::imageUrlWithDb(sqlite3 *db)
{
    std::optional<StoreError> error;
    QString value;
    {
        std::lock_guard lock(m_mutex);
        error = ensureLoadedLocked(db);
        if (m_imageUrl.isNull() && !m_phoneNumber.isEmpty() && m_chatService) {
            const QString url = m_chatService->rosterObjectForUid(m_phoneNumber)
                                    .value(QStringLiteral("pic_url"))
                                    .toString();
            if (!url.trimmed().isEmpty())
                m_imageUrl = url;
        }
        value = m_imageUrl;
    }
    report(error);
    return value;
}

int Recipient::recipientIdWithDb(sqlite3 *db)
{
    std::optional<StoreError> error;
    int value = 0;
    {
        std::lock_guard lock(m_mutex);
        // Unlike the other lazy getters, a known id is enough here and causes no load. If the load
        // finds no row the answer stays 0, and because the object now counts as loaded, the next
        // call does not search again.
        if (m_recipientId == 0 && !m_loaded)
            error = loadLocked(db);
        value = m_recipientId;
    }
    report(error);
    return value;
}

// This getter and the plain ones after it answer what is held now and do not load, so before the
// first load a value may still be null or 0.
std::shared_ptr<ChatService> Recipient::getChatService() const
{
    std::lock_guard lock(m_mutex);
    return m_chatService;
}

int Recipient::recipientId() const
{
    std::lock_guard lock(m_mutex);
    return m_recipientId;
}

QString Recipient::phoneNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_phoneNumber;
}

QString Recipient::compositeName() const
{
    std::lock_guard lock(m_mutex);
    return m_compositeName;
}

QImage Recipient::image() const
{
    std::lock_guard lock(m_mutex);
    return m_image;
}

QString Recipient::imageUrl() const
{
    std::lock_guard lock(m_mutex);
    return m_imageUrl;
}

bool Recipient::isLoaded() const
{
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

// Setters

void Recipient::setPhoneNumber(const QString &phoneNumber)
{
    std::lock_guard lock(m_mutex);
    setPhoneNumberLocked(phoneNumber);
}

void Recipient::setPhoneNumberLocked(const QString &phoneNumber)
{
    // Must come before the assignment, since invalidating clears the number too; the other way
    // round the new number would be lost.
    invalidateLocked();
    m_phoneNumber = phoneNumber;
}

void Recipient::setRecipientId(int recipientId)
{
    std::lock_guard lock(m_mutex);
    // Clearing the old number makes the next load select by the new id; a number left in place
    // would take precedence over it.
    invalidateLocked();
    m_recipientId = recipientId;
}

// Does not invalidate: name, picture and loaded state stay as they are.
void Recipient::setChatService(const std::shared_ptr<ChatService> &chatService)
{
    std::lock_guard lock(m_mutex);
    m_chatService = chatService;
}

void Recipient::setImage(const QImage &image)
{
    std::lock_guard lock(m_mutex);
    setImageLocked(image);
}

// Keeps a square thumbnail instead of the full picture. The image is scaled until it covers the
// square and the overhang is cut off evenly: with T for kThumbnailSize, a picture twice as wide as
// high becomes 2T by T and loses T/2 on the left and right. A null image clears the picture.
void Recipient::setImageLocked(const QImage &image)
{
    if (image.isNull()) {
        m_image = image;
        return;
    }
    const QImage scaled =
        image.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatioByExpanding);
    QImage thumbnail;
    if (!scaled.isNull())
        thumbnail =
            scaled.copy((scaled.width() - kThumbnailSize) / 2,
                        (scaled.height() - kThumbnailSize) / 2, kThumbnailSize, kThumbnailSize);
    // If scaling gave nothing, the picture is kept in its own size rather than lost.
    m_image = thumbnail.isNull() ? image : thumbnail;
}

void Recipient::setCompositeName(const QString &compositeName)
{
    std::lock_guard lock(m_mutex);
    m_compositeName = compositeName;
}

void Recipient::setImageUrl(const QString &imageUrl)
{
    std::lock_guard lock(m_mutex);
    m_imageUrl = imageUrl;
}

bool Recipient::manualEntry() const
{
    std::lock_guard lock(m_mutex);
    return m_manualEntry;
}

void Recipient::setManualEntry(bool manualEntry)
{
    std::lock_guard lock(m_mutex);
    m_manualEntry = manualEntry;
}

void Recipient::invalidate()
{
    std::lock_guard lock(m_mutex);
    invalidateLocked();
}

// Forgets what a load or a getter can fill in again. The id and the service stay, and with the
// number gone the next load goes by id. If the id is 0 as well, there is nothing to search by and
// the load leaves the number empty.
void Recipient::invalidateLocked()
{
    m_compositeName = QString();
    m_image = QImage();
    m_imageUrl = QString();
    m_phoneNumber = QString();
    m_loaded = false;
}

// Row operations

void Recipient::loadWithDb(sqlite3 *db)
{
    // Reads the row again even when the object is loaded. A number or id already held is kept; the
    // address-book link, the call flag and the service are replaced by those of the row.
    std::optional<StoreError> error;
    {
        std::lock_guard lock(m_mutex);
        error = loadLocked(db);
    }
    report(error);
}

// A failed load also counts as loaded, so an error is handed out once and not by each getter in
// turn. loadWithDb() or an invalidation makes a new attempt possible.
std::optional<StoreError> Recipient::ensureLoadedLocked(sqlite3 *db)
{
    if (m_loaded)
        return std::nullopt;
    return loadLocked(db);
}

std::optional<StoreError> Recipient::loadLocked(sqlite3 *db)
{
    std::optional<StoreError> error;
    m_loadFailed = false;
    // A number together with its service wins over the id. With neither key no connection is
    // opened, and the object is still marked loaded at the end.
    const bool byDestination = !m_phoneNumber.isEmpty() && m_chatService;
    if (byDestination || m_recipientId != 0) {
        SqliteConnection connection = SqliteConnection::borrowOrOpen(db);
        if (!connection.isOpen()) {
            error = StoreError::couldNotOpen(connection);
        } else {
            RecipientStore store(connection.handle());
            const RecipientStore::Statement statement =
                byDestination ? RecipientStore::SelectByDestination : RecipientStore::SelectById;
            // The special contacts get their names once the row could be asked for, found or
            // not.
            if (const auto prepared = store.prepare({statement}); !prepared) {
                error = prepared.error();
            } else {
                // Two levels of result: the outer one fails on a store error, the inner one is
                // empty when no row matches. A missing row is no error and leaves the number and
                // id as they were.
                const auto found =
                    byDestination
                        ? store.recipientWithDestination(m_phoneNumber, m_chatService->serviceId())
                        : store.recipientWithId(m_recipientId);
                if (!found)
                    error = found.error();
                else if (*found)
                    takeRowLocked(**found);
                updateWithTeravoxInfoLocked(SpecialContacts::fromSettings());
            }
        }
    }
    finishLoadLocked(error);
    return error;
}

// Has to be the last step of a load, because takeRowLocked() can reset m_loaded through
// setPhoneNumberLocked(). Loaded is set even after an error; m_loadFailed keeps the difference for
// findOrCreateRecipientWithPhoneNumber().
void Recipient::finishLoadLocked(const std::optional<StoreError> &error)
{
    // A recipient without a texting service can never be dialled, whether or not its row was
    // found.
    if (!m_chatService || m_chatService->serviceId() != 0)
        m_cannotCall = true;
    m_loadFailed = error.has_value();
    m_loaded = true;
}

// Copies a row into the object without replacing an id or number it already holds, so a recipient
// looked up by one spelling of a number keeps that spelling.
void Recipient::takeRowLocked(const RecipientStore::Row &row)
{
    if (m_recipientId == 0)
        m_recipientId = int(row.recipientId);
    // Setting the number invalidates the object, which wipes name, picture and URL. It therefore
    // has to happen before the row's name and URL are taken below.
    if (m_phoneNumber.isEmpty())
        setPhoneNumberLocked(row.destination);
    // 0 stands for "not linked to the address book", which the name and picture getters test for.
    m_abRecordId = row.abRecordId.value_or(0);
    m_cannotCall = row.cannotCall;
    // Kept beside the service object, so that serviceIdLocked() can still tell the service when
    // the manager has no object for this id.
    m_rowChatServiceId = row.chatServiceId;
    m_chatService = ChatServiceManager::sharedInstance().chatServiceByServiceId(row.chatServiceId);
    // A NULL column leaves the held name alone, so one restored from an archive survives a row
    // without a name.
    if (!row.displayName.isNull())
        m_compositeName = row.displayName;
    if (!row.imageUrl.isNull())
        m_imageUrl = row.imageUrl;
}

// Inserts a row for the number in its normalised form and answers the id. Without a service or an
// open connection nothing is written and the id held before is returned, so a result of 0 means
// that there is still no row. It does not look for an existing row; the caller has to do that
// first.
int Recipient::addWithDb(sqlite3 *db)
{
    std::lock_guard lock(m_mutex);
    if (!m_chatService)
        return m_recipientId;
    SqliteConnection connection = SqliteConnection::borrowOrOpen(db);
    if (!connection.isOpen())
        return m_recipientId;
    // A failed insert keeps the id held before; the caller finds the row again later.
    const auto inserted = RecipientStore(connection.handle())
                              .insertRecipient(m_chatService->normalizedPhoneNumber(m_phoneNumber),
                                               m_chatService->serviceId());
    if (inserted)
        m_recipientId = int(*inserted);
    return m_recipientId;
}

// Writes the held name and URL to the row without loading first. Recipients of the texting service
// are left out: their names come from the address book or the number and not from a roster.
void Recipient::saveDisplayNameAndImageUrlWithDb(sqlite3 *db)
{
    std::lock_guard lock(m_mutex);
    if (m_recipientId == 0 || !m_chatService)
        return;
    const int serviceId = m_chatService->serviceId();
    if (serviceId == 0)
        return;
    SqliteConnection connection = SqliteConnection::borrowOrOpen(db);
    if (!connection.isOpen())
        return;
    // The roster is fetched again on the next connect; a name that could not be kept is not
    // worth an alert.
    (void)RecipientStore(connection.handle())
        .updateDisplayNameAndImageUrl(m_recipientId, serviceId, m_compositeName, m_imageUrl);
}

// Special contacts

void Recipient::updateWithTeravoxInfo()
{
    std::lock_guard lock(m_mutex);
    updateWithTeravoxInfoLocked(SpecialContacts::fromSettings());
}

// Gathers the settings for both special contacts in one go, so a list of rows can be compared
// against the same values. Numbers are reduced to digits because that is how they are compared:
// the default "+40404" becomes "40404".
Recipient::SpecialContacts Recipient::SpecialContacts::fromSettings()
{
    SpecialContacts special;
    special.teravoxDigits = KolvoAdditions::digitsOnly(
        settingOr(kTeravoxPhoneSetting, TeravoxContact::servicePhoneNumber()));
    special.teravoxName = Settings::sharedInstance().clientName();
    special.teravoxImageUrl = settingOr(kTeravoxImageSetting, kTeravoxDefaultImage);
    special.twitterDigits =
        KolvoAdditions::digitsOnly(settingOr(kTwitterPhoneSetting, kTwitterDefaultPhone));
    special.twitterImageUrl = settingOr(kTwitterImageSetting, kTwitterDefaultImage);
    return special;
}

void Recipient::updateWithTeravoxInfoLocked(const SpecialContacts &special)
{
    // Empty when the recipient is not on the texting service or has no digits; such a recipient
    // keeps its own name and URL.
    const QString own = textingDigitsLocked();
    if (own.isEmpty())
        return;
    // If both contacts are configured with the same digits, this first branch decides. A match
    // overwrites whatever name and URL the row supplied.
    if (own == special.teravoxDigits) {
        m_compositeName = special.teravoxName;
        m_imageUrl = special.teravoxImageUrl;
    } else if (own == special.twitterDigits) {
        m_compositeName = kTwitterName;
        m_imageUrl = special.twitterImageUrl;
    }
}

// Judges by the number and service held now and does not load, so a recipient known just by its id
// answers false until its row has been read.
bool Recipient::isTeravoxContact() const
{
    std::lock_guard lock(m_mutex);
    return isTeravoxContactLocked(SpecialContacts::fromSettings());
}

bool Recipient::isTwitterContact() const
{
    std::lock_guard lock(m_mutex);
    return isTwitterContactLocked(SpecialContacts::fromSettings());
}

// Prefers the service object and falls back to the id noted from the row. Empty means that the
// service is unknown, which differs from 0, the texting service.
std::optional<int> Recipient::serviceIdLocked() const
{
    if (m_chatService)
        return m_chatService->serviceId();
    return m_rowChatServiceId;
}

bool Recipient::isTeravoxContactLocked(const SpecialContacts &special) const
{
    return destinationDigitsMatch(special.teravoxDigits);
}

bool Recipient::isTwitterContactLocked(const SpecialContacts &special) const
{
    return destinationDigitsMatch(special.twitterDigits);
}

// An empty optional also compares unequal to 0, so a recipient whose service is unknown yields no
// digits either.
QString Recipient::textingDigitsLocked() const
{
    // Only phone numbers of the texting service: a user id on another service that happens to
    // hold the same digits must not pass for the service or the microblog.
    if (serviceIdLocked() != 0)
        return {};
    return KolvoAdditions::digitsOnly(m_phoneNumber);
}

// The whole digit strings must be equal: "140404" does not match "40404". The test for empty keeps
// a recipient without digits from matching a contact whose configured number has none.
bool Recipient::destinationDigitsMatch(const QString &digits) const
{
    const QString own = textingDigitsLocked();
    return !own.isEmpty() && own == digits;
}

// Without an error this does nothing, so callers can pass on the outcome of a load unchecked. Call
// it after releasing m_mutex, as the getters above do.
void Recipient::report(const std::optional<StoreError> &error)
{
    if (error)
        EngineHooks::reportSqliteError(error->code, error->message);
}

// Archivable

QString Recipient::archiveClassName() const
{
    return kArchiveClassName;
}

// Saves what is held without loading first. The service, the address-book link and the picture URL
// are not written; after decoding they come from the row or the roster. A field added here also
// has to be read in registerArchiveClass().
void Recipient::encodeWithCoder(ArchiveCoder &coder) const
{
    std::lock_guard lock(m_mutex);
    coder.encodeInt64(m_recipientId, kRecipientIdKey);
    coder.encodeString(m_phoneNumber, kPhoneNumberKey);
    coder.encodeObject(ImageCoding::archivable(m_image), kImageKey);
    coder.encodeString(m_compositeName, kCompositeNameKey);
}
