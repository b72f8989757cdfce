// The sharing side of the local service: the tell-a-friend templates that the settings carry,
// and the microblog service's post endpoint, which keeps what it is sent.

#include "tools/localservice/LocalService.h"

using namespace Qt::StringLiterals;

// The "@" words are plain text here and are sent on unfilled. The keys become the names of the
// data elements in the settings.
QMap<QString, QString> LocalService::defaultShareTemplates()
{
    return {
        {u"ShareViaTxtMsg"_s,
         u"Hi, it's @firstName @lastName. Text me for free on Kolvo: @zarnikNumber"_s},
        {u"ShareViaEmailMsg"_s,
         u"Hello,\n\n@firstName @lastName invites you to Kolvo. My number: @zarnikNumber"_s},
        {u"ShareViaTwitterMsg"_s, u"Text me on Kolvo at @zarnikNumber"_s},
        {u"ShareViaFacebookMsg"_s, u"I'm on Kolvo! Text me at @zarnikNumber"_s},
    };
}

// Replaces the template of that name or adds a new one. An empty text keeps the entry but takes it
// out of the settings, since shareTemplatesElements skips it.
void LocalService::setShareTemplate(const QString &name, const QString &text)
{
    std::lock_guard lock(m_mutex);
    m_shareTemplates.insert(name, text);
}

QMap<QString, QString> LocalService::shareTemplates() const
{
    std::lock_guard lock(m_mutex);
    return m_shareTemplates;
}

// The map gives its entries sorted by key, so "ShareViaEmailMsg" comes before "ShareViaTxtMsg" in
// whatever order they were set. Keys are escaped too, because setShareTemplate accepts any name.
QString LocalService::shareTemplatesElements() const
{
    QString elements;
    for (auto it = m_shareTemplates.constBegin(); it != m_shareTemplates.constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;
        elements += u"<data name=\"%1\"><value>%2</value></data>"_s.arg(
            LocalServiceXml::escaped(it.key()), LocalServiceXml::escaped(it.value()));
    }
    return elements;
}

void LocalService::setMicroblogFailing(bool failing)
{
    std::lock_guard lock(m_mutex);
    m_microblogFailing = failing;
}

QStringList LocalService::microblogPosts() const
{
    std::lock_guard lock(m_mutex);
    return m_microblogPosts;
}

// The checks run in a fixed order: method, failure switch, then text. A GET therefore gets 405
// even while the service is set to fail, and a refused request leaves the list of posts unchanged.
FakeService::Reply LocalService::answerMicroblog(const FakeService::Request &request)
{
    FakeService::Reply reply;
    reply.contentType = "application/json";
    // Held to the end, so the failure switch cannot change between its check and the append.
    std::lock_guard lock(m_mutex);
    if (request.method != u"POST"_s) {
        reply.status = 405;
        reply.body = R"({"error":"POST only"})";
        return reply;
    }
    if (m_microblogFailing) {
        reply.status = 503;
        reply.body = R"({"error":"unavailable"})";
        return reply;
    }
    // A missing field and an empty one both end in 400; a text of spaces alone counts as a post.
    const QString status = request.fields.value(u"status"_s);
    if (status.isEmpty()) {
        reply.status = 400;
        reply.body = R"({"error":"empty status"})";
        return reply;
    }
    m_microblogPosts.append(status);
    reply.body = R"({"posted":true})";
    return reply;
}
