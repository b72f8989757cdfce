// What the settings screens ask of the local service: the password change, the about text of
// the service's settings, and the legal, coverage and support pages.

#include "tools/localservice/LocalService.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The pages by path, with their titles and a paragraph each.
struct LocalPage
{
    // Compared as a whole and with case, so "/terms.html" matches and "/Terms.html" does not.
    const char *path;
    const char *title;
    // Plain text, escaped when the page is built, so markup written here would show as text. It is
    // read as Latin-1, so characters beyond that set would come out wrong.
    const char *body;
};

const LocalPage kLocalPages[] = {
    {"/terms.html", "Kolvo Terms of Use",
     "By using Kolvo you agree to use the service lawfully and to keep your password to "
     "yourself."},
    {"/privacy.html", "Kolvo Privacy Policy",
     "Kolvo keeps your messages only until your devices have fetched them."},
    {"/int.html", "Kolvo International Coverage",
     "Texts reach mobile phones in the United States, Canada, the United Kingdom, Germany, "
     "France and Romania."},
    {"/helptopics", "Kolvo Help Topics",
     "Sign in with your number and password; change the password under Settings."},
};

// The two lookaheads refuse digits alone and letters alone; the rest demands 8 to 15 ASCII letters
// or digits. "abcdefg1" passes, while "abcdefgh", "12345678" and "abc defg1" fail. The anchoring
// also refuses a trailing line break, which "$" alone would let through.
bool followsPasswordRule(const QString &password)
{
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(u"(?!^[0-9]*$)(?!^[a-zA-Z]*$)^([a-zA-Z0-9]{8,15})$"_s));
    return rule.match(password).hasMatch();
}

} // namespace

void LocalService::setAboutText(const QString &text)
{
    std::lock_guard lock(m_mutex);
    m_aboutText = text;
}

QString LocalService::aboutText() const
{
    std::lock_guard lock(m_mutex);
    return m_aboutText;
}

// An unknown number gives an empty string, the same as an empty stored password would.
QString LocalService::password(const QString &number) const
{
    std::lock_guard lock(m_mutex);
    return m_passwords.value(number);
}

// An empty title means that no page has this path; answerPage searches the same table, so the two
// agree on which pages exist.
QString LocalService::pageTitle(const QString &path)
{
    for (const LocalPage &page : kLocalPages) {
        if (path == QLatin1String(page.path))
            return QString::fromLatin1(page.title);
    }
    return {};
}

// With no text set the element is left out altogether instead of being sent empty. Unlike
// aboutText() this reads the member without locking, as part of initializeSettings.
QString LocalService::aboutTextData() const
{
    if (m_aboutText.isEmpty())
        return {};
    return u"<data name=\"AboutText\"><value>%1</value></data>"_s.arg(
        LocalServiceXml::escaped(m_aboutText));
}

// The rule is checked before anything is stored, so a refused password leaves the earlier one in
// force.
QByteArray LocalService::changePassword(const Account &account, const Fields &fields)
{
    const QString password = fields.value(u"password"_s);
    if (!followsPasswordRule(password))
        return LocalServiceXml::errorDocument(
            u"invalid_password"_s,
            u"A password has 8 to 15 letters and digits, with at least one of each."_s);
    m_passwords.insert(account.number, password);
    return LocalServiceXml::document(u"<status>success</status>"_s);
}

// No value means that the path is not one of these pages, which lets the caller tell that apart
// from a page it can send.
std::optional<FakeService::Reply> LocalService::answerPage(const QString &path)
{
    for (const LocalPage &page : kLocalPages) {
        if (path != QLatin1String(page.path))
            continue;
        FakeService::Reply reply;
        reply.contentType = "text/html; charset=utf-8";
        // The title fills both "%1" places, the window title and the heading. Title and body go in
        // with one arg() call, so a percent sign followed by a digit in either is not replaced
        // again.
        reply.body = u"<!DOCTYPE html><html><head><title>%1</title></head><body><h1>%1</h1>"
                     "<p>%2</p></body></html>"_s
                         .arg(LocalServiceXml::escaped(QString::fromLatin1(page.title)),
                              LocalServiceXml::escaped(QString::fromLatin1(page.body)))
                         .toUtf8();
        return reply;
    }
    return std::nullopt;
}
