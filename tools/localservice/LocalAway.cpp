// Away mode in the local service: the presets the settings give ("AwayMessages") and the away
// flag each account stored with its settings upload.

#include "tools/localservice/LocalService.h"

using namespace Qt::StringLiterals;

namespace {

// Three presets; the member names only give their order.
const QString kDefaultAwayMessages =
    uR"({"away_messages": {)"
    uR"("1": {"header": "In a meeting", "text": "I am in a meeting and will write back soon."},)"
    uR"("2": {"header": "Driving", "text": "I am driving right now; I will answer later."},)"
    uR"("3": {"header": "On vacation", "text": "I am on vacation and read messages rarely."}}})"_s;

} // namespace

void LocalService::setAwayMessages(const QString &json)
{
    std::lock_guard lock(m_mutex);
    m_awayMessages = json;
}

QString LocalService::awayMessagesElement() const
{
    const QString json = m_awayMessages.isNull() ? kDefaultAwayMessages : m_awayMessages;
    return u"<data name=\"AwayMessages\"><value>%1</value></data>"_s.arg(
        LocalServiceXml::escaped(json));
}

QString LocalService::awayFlagOf(const QString &number) const
{
    // "true" or "false" as the account's last settings upload said; not away until then.
    return m_profiles.value(number).value(u"is_away"_s) == u"true"_s ? u"true"_s : u"false"_s;
}
