#pragma once

#include "Classes/engine/RecipientStore.h"
#include "platform/foundation/Archivable.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class ChatService;
struct sqlite3;

// One party of a conversation: a destination on a chat service (a phone number on service 0, a
// user id on another), backed by a row of the recipients table that fills the fields on first
// use. Names and pictures come from the linked address-book person, the service's roster or the
// two special contacts.
//
// Every "...WithDb" operation takes a connection or null; with null it opens its own and closes
// it before returning. Shared across threads by std::shared_ptr: every member takes the
// recipient's own lock, so a getter is safe while another thread invalidates or loads it.
// Database errors of a load are reported after the lock is released.
class Recipient : public Archivable, public std::enable_shared_from_this<Recipient>
{
public:
    using List = QList<std::shared_ptr<Recipient>>;

    // Posted on the main thread with the recipients whose names or pictures changed, under
    // kRecipientsKey in the user info (a Recipient::List).
    static const QString kInfoChangedNotification;
    static const QString kRecipientsKey;
    static const QString kArchiveClassName;
    static constexpr int kThumbnailSize = 60;

    Recipient() = default;

    static std::shared_ptr<Recipient>
    recipientWithPhoneNumber(const QString &phoneNumber,
                             const std::shared_ptr<ChatService> &withChatService);
    static std::shared_ptr<Recipient> recipientWithId(int recipientId);
    // A recipient loaded from its row as read (RecipientStore), as loadWithDb would leave it, so
    // that a whole list of recipients costs one statement rather than one each.
    static std::shared_ptr<Recipient> recipientWithRow(const RecipientStore::Row &row);

    // The service's own contact and the microblog short code as the settings give them (their
    // numbers' digits, names and pictures), read once for a whole list of recipients rather
    // than twice for each.
    struct SpecialContacts
    {
        QString teravoxDigits;
        QString teravoxName;
        QString teravoxImageUrl;
        QString twitterDigits;
        QString twitterImageUrl;

        static SpecialContacts fromSettings();
    };
    static std::shared_ptr<Recipient> recipientWithRow(const RecipientStore::Row &row,
                                                       const SpecialContacts &special);
    // The stored recipient of the number on the service, inserted when there is none. A lookup
    // that fails (a busy database) inserts nothing, so that no duplicate row can appear. The
    // cannot-call flag is not stored: only the receive operation writes it.
    static std::shared_ptr<Recipient>
    findOrCreateRecipientWithPhoneNumber(const QString &phoneNumber,
                                         const std::shared_ptr<ChatService> &withChatService,
                                         bool withCannotCall, sqlite3 *withDb);
    // Fits the image into the size with its proportions kept, centred on a transparent canvas.
    static QImage imageByScalingProportionallyToSize(const QImage &image, const QSize &targetSize);
    // Adds the class to the keyed archives' table; also done when the program starts.
    static void registerArchiveClass();

    // Lazy getters: each loads the row first when it has not been read yet.
    QString phoneNumberWithDb(sqlite3 *db);
    std::shared_ptr<ChatService> chatServiceWithDb(sqlite3 *db);
    int abRecordIdWithDb(sqlite3 *db);
    bool cannotCallWithDb(sqlite3 *db);
    bool isAvailableWithDb(sqlite3 *db);
    QString compositeNameWithDb(sqlite3 *db);
    QImage imageWithDb(sqlite3 *db);
    QString imageUrlWithDb(sqlite3 *db);
    // Loads only when no id is held and the row has not been read yet.
    int recipientIdWithDb(sqlite3 *db);
    // The service as held, without loading.
    std::shared_ptr<ChatService> getChatService() const;

    // The fields as held, without loading.
    int recipientId() const;
    QString phoneNumber() const;
    QString compositeName() const;
    QImage image() const;
    QString imageUrl() const;
    bool isLoaded() const;

    // Setting a destination or an id drops the cached fields first.
    void setPhoneNumber(const QString &phoneNumber);
    void setRecipientId(int recipientId);
    void setChatService(const std::shared_ptr<ChatService> &chatService);
    // Keeps a 60 x 60 thumbnail, filled and cropped to the centre; the image itself when no
    // thumbnail can be made.
    void setImage(const QImage &image);
    void setCompositeName(const QString &compositeName);
    void setImageUrl(const QString &imageUrl);
    bool manualEntry() const;
    void setManualEntry(bool manualEntry);

    // Drops name, picture, picture URL and destination, and makes the next getter load again;
    // the id, the link, the cannot-call flag and the service stay.
    void invalidate();

    // Row operations.
    void loadWithDb(sqlite3 *db);
    // Inserts the row; answers the new id, or the id held before when the insert failed.
    int addWithDb(sqlite3 *db);
    // Writes the roster name and picture URL, only for a stored recipient of a service other
    // than 0.
    void saveDisplayNameAndImageUrlWithDb(sqlite3 *db);

    // The service's own contact and the microblog short code get their names and pictures.
    void updateWithTeravoxInfo();
    bool isTeravoxContact() const;
    bool isTwitterContact() const;

    // Archivable
    QString archiveClassName() const override;
    void encodeWithCoder(ArchiveCoder &coder) const override;

private:
    void invalidateLocked();
    void setPhoneNumberLocked(const QString &phoneNumber);
    void setImageLocked(const QImage &image);
    // Loads when needed; answers a failure to report once the lock is released.
    std::optional<StoreError> ensureLoadedLocked(sqlite3 *db);
    std::optional<StoreError> loadLocked(sqlite3 *db);
    // Takes the fields of the row as read.
    void takeRowLocked(const RecipientStore::Row &row);
    // Marks the fields as read: the cannot-call rule, and whether the store could be read.
    void finishLoadLocked(const std::optional<StoreError> &error);
    void updateWithTeravoxInfoLocked(const SpecialContacts &special);
    // The service id of the held service, else of the row read last; nothing when neither.
    std::optional<int> serviceIdLocked() const;
    bool isTeravoxContactLocked(const SpecialContacts &special) const;
    bool isTwitterContactLocked(const SpecialContacts &special) const;
    // The number's digits when it is one of the texting service, else empty.
    QString textingDigitsLocked() const;
    bool destinationDigitsMatch(const QString &digits) const;
    static void report(const std::optional<StoreError> &error);
    // Loads when needed and answers `read()` of the loaded fields; a load failure is reported
    // after the lock is released.
    template <class Read> auto loadedValue(sqlite3 *db, Read read)
    {
        std::optional<StoreError> error;
        decltype(read()) value;
        {
            std::lock_guard lock(m_mutex);
            error = ensureLoadedLocked(db);
            value = read();
        }
        report(error);
        return value;
    }

    mutable std::recursive_mutex m_mutex;
    int m_recipientId = 0;
    QString m_phoneNumber;
    QImage m_image;
    QString m_imageUrl;
    QString m_compositeName;
    int m_abRecordId = 0;
    bool m_loaded = false;
    bool m_cannotCall = false;
    bool m_manualEntry = false;
    std::shared_ptr<ChatService> m_chatService;
    std::optional<int> m_rowChatServiceId;
    // The last load could not read the store (as opposed to finding no row).
    bool m_loadFailed = false;
};

Q_DECLARE_METATYPE(Recipient::List)
