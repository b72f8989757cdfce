/*
 * Carries one message's data between threads, with text, time and recipients behind a mutex, and
 * translates status codes to and from their wire strings through one table. The getters return
 * copies, so changing a returned list does not change the message.
 */
#include "KolvoMessage.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/text/KolvoAdditions.h"

#include <array>
#include <utility>

namespace {

struct StatusName
{
    int status;
    const char *string;
};

// In the order in which a status string is matched.
constexpr std::array<StatusName, 5> kStatusNames = {{
    {KolvoMessage::MessageStatusPending, "pending"},
    {KolvoMessage::MessageStatusDelivered, "delivered"},
    {KolvoMessage::MessageStatusUnsent, "unsent"},
    {KolvoMessage::MessageStatusClientOffline, "clientoffline"},
    {KolvoMessage::MessageStatusError, "error"},
}};

// Not in the table, because both lookups treat it as the fallback: code 0 finds no entry and gives
// this string, and this string finds no entry and gives 0.
const char *const kUnknownStatus = "unknown";

} // namespace

KolvoMessage::KolvoMessage() : m_timeStamp(Settings::sharedInstance().currentServerTime())
{}

QString KolvoMessage::text() const
{
    std::lock_guard lock(m_mutex);
    return m_text;
}

void KolvoMessage::setText(const QString &text)
{
    std::lock_guard lock(m_mutex);
    m_text = text;
}

QDateTime KolvoMessage::timeStamp() const
{
    std::lock_guard lock(m_mutex);
    return m_timeStamp;
}

void KolvoMessage::setTimeStamp(const QDateTime &timeStamp)
{
    // Converted before the lock is taken; an invalid time is stored unchanged.
    const QDateTime utc = timeStamp.isValid() ? timeStamp.toUTC() : timeStamp;
    std::lock_guard lock(m_mutex);
    m_timeStamp = utc;
}

QString KolvoMessage::timeStampString() const
{
    // timeStamp() takes the mutex itself, so this must not be called with it held.
    return KolvoAdditions::kolvoTimestampString(timeStamp());
}

QList<std::shared_ptr<Recipient>> KolvoMessage::recipients() const
{
    std::lock_guard lock(m_mutex);
    return m_recipients;
}

void KolvoMessage::setRecipients(const QList<std::shared_ptr<Recipient>> &recipients)
{
    std::lock_guard lock(m_mutex);
    m_recipients = recipients;
}

void KolvoMessage::addRecipient(const std::shared_ptr<Recipient> &recipient)
{
    std::lock_guard lock(m_mutex);
    // Appends under a single lock, so recipients added by two threads at once are both kept;
    // reading the list and setting it back could lose one.
    m_recipients.append(recipient);
}

QString KolvoMessage::statusStringFromMessageStatus(int status)
{
    for (const StatusName &name : kStatusNames) {
        if (name.status == status)
            return QString::fromLatin1(name.string);
    }
    return QString::fromLatin1(kUnknownStatus);
}

int KolvoMessage::messageStatusFromStatusString(const QString &string)
{
    const QString lowered = string.toLower();
    for (const StatusName &name : kStatusNames) {
        // The table's strings are lower case, so lowering the input is enough: "Delivered" gives 2
        // and "ClientOffline" gives 4.
        if (lowered == QLatin1StringView(name.string))
            return name.status;
    }
    return MessageStatusUnknown;
}
