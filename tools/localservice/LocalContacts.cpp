// The contacts upload of the local service: the document each account sent, kept whole or not at
// all, and the blacklist its settings carry.
#include "tools/localservice/LocalService.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// Whether the bytes are one well-formed document whose root is "contacts".
bool isContactsDocument(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    bool sawRoot = false;
    // atEnd() also turns true once the parser meets an error, so a cut-off document ends the loop
    // instead of running on; hasError() below tells that end from a proper one.
    while (!reader.atEnd()) {
        reader.readNext();
        // Only the first start element is compared. Elements inside the root may have any name,
        // since this checks well-formedness and the root, not the contents.
        if (reader.isStartElement() && !sawRoot) {
            if (reader.name() != u"contacts"_s)
                return false;
            sawRoot = true;
        }
    }
    // Empty data has no start element, so sawRoot stays false and the upload counts as unreadable.
    return sawRoot && !reader.hasError();
}

} // namespace

// The number is not checked against the accounts, so a mode can be set before its account is
// added. It applies from the next upload on.
void LocalService::setContactsUploadMode(const QString &number, ContactsUploadMode mode)
{
    std::lock_guard lock(m_mutex);
    m_contactsUploadModes.insert(number, mode);
}

// The match is exact and in lower case: "Refuse" answers false and leaves the mode as it was.
bool LocalService::setContactsUploadModeFromText(const QString &number, const QString &text)
{
    if (text == u"accept"_s)
        setContactsUploadMode(number, ContactsUploadMode::Accept);
    else if (text == u"refuse"_s)
        setContactsUploadMode(number, ContactsUploadMode::Refuse);
    else if (text == u"cutoff"_s)
        setContactsUploadMode(number, ContactsUploadMode::CutOff);
    else
        return false;
    return true;
}

void LocalService::setBlacklistedContacts(const QString &number, const QStringList &names)
{
    std::lock_guard lock(m_mutex);
    m_blacklistedContacts.insert(number, names);
}

QStringList LocalService::blacklistedContacts(const QString &number) const
{
    std::lock_guard lock(m_mutex);
    return m_blacklistedContacts.value(number);
}

QByteArray LocalService::uploadedContacts(const QString &number) const
{
    std::lock_guard lock(m_mutex);
    return m_uploadedContacts.value(number);
}

// Counts accepted uploads only; refused, cut-off and unreadable ones leave it alone, and a number
// without uploads reads as 0.
int LocalService::contactsUploadCount(const QString &number) const
{
    std::lock_guard lock(m_mutex);
    return m_contactsUploadCounts.value(number);
}

// Reads the list without locking, unlike blacklistedContacts(), so the caller has to hold m_mutex.
// The names "Ann Lee" and "Bob" become "Ann Lee,Bob".
QString LocalService::blacklistSetting(const Account &account) const
{
    return m_blacklistedContacts.value(account.number).join(u',');
}

// Called by answer() with m_mutex held, so the members are used directly here.
FakeService::Reply LocalService::uploadContacts(const Account &account,
                                                const FakeService::Request &request)
{
    FakeService::Reply reply;
    switch (m_contactsUploadModes.value(account.number, ContactsUploadMode::Accept)) {
    case ContactsUploadMode::Refuse:
        reply.body = LocalServiceXml::errorDocument(u"upload_refused"_s,
                                                    u"Contacts uploads are not taken now"_s);
        return reply;
    case ContactsUploadMode::CutOff:
        reply.closeWithoutAnswer = true;
        return reply;
    case ContactsUploadMode::Accept:
        break;
    }
    const FakeService::File *document = nullptr;
    // There is no early exit: if several parts are called contacts.xml, the last one counts.
    for (const FakeService::File &file : request.files) {
        if (file.fileName == u"contacts.xml"_s)
            document = &file;
    }
    // Checked before anything is stored, so a bad upload leaves the earlier document and the count
    // untouched.
    if (!document || !isContactsDocument(document->data)) {
        reply.body = LocalServiceXml::errorDocument(u"invalid_parameter"_s,
                                                    u"contacts.xml is missing or not readable"_s);
        return reply;
    }
    m_uploadedContacts.insert(account.number, document->data);
    ++m_contactsUploadCounts[account.number];
    reply.body = LocalServiceXml::document(QString());
    return reply;
}
