/*
 * Produces each channel's invitation and wraps it for its destination. messageForChannel takes the
 * template from messageTemplate, gathers the number and names from the settings and passes them to
 * fill. The result is unescaped text; composeURL and mailtoURL do the escaping, so callers must
 * not escape it beforehand. One table, namesOf, ties a channel to its setting, default text and
 * event value.
 */
#include "TellAFriendMessages.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Localizer.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// What names a channel: the server's setting, the localized default's key and the usage event's
// value.
struct ChannelNames
{
    QString setting;
    QString defaultKey;
    QString event;
};

// The entries are function-local statics: C++ initializes them once even with several threads, and
// the returned reference stays valid until the program ends.
const ChannelNames &namesOf(TellAFriendMessages::Channel channel)
{
    using TellAFriendMessages::Channel;
    static const ChannelNames facebook{u"ShareViaFacebookMsg"_s, u"default_share_facebook_body"_s,
                                       u"Facebook"_s};
    static const ChannelNames twitter{u"ShareViaTwitterMsg"_s, u"default_share_twitter_body"_s,
                                      u"Twitter"_s};
    static const ChannelNames email{u"ShareViaEmailMsg"_s, u"default_share_email_body"_s,
                                    u"Email"_s};
    static const ChannelNames text{u"ShareViaTxtMsg"_s, u"default_share_txt_body"_s, u"Text"_s};
    switch (channel) {
    case Channel::Facebook:
        return facebook;
    case Channel::Twitter:
        return twitter;
    case Channel::Email:
        return email;
    // Text leaves the switch for the final return, which also gives the function a result for a
    // value outside the enum.
    case Channel::Text:
        break;
    }
    return text;
}

} // namespace

namespace TellAFriendMessages {

QString settingName(Channel channel)
{
    return namesOf(channel).setting;
}

QString defaultKey(Channel channel)
{
    return namesOf(channel).defaultKey;
}

QString eventValue(Channel channel)
{
    return namesOf(channel).event;
}

QString messageTemplate(Channel channel)
{
    const QString server =
        Settings::sharedInstance().getInitializedSettingForKey(settingName(channel));
    // Trimming serves only the blank test. A template of spaces falls back to the default, while
    // any other is returned with its own surrounding whitespace.
    if (!server.trimmed().isEmpty())
        return server;
    return Localizer::localizedString(defaultKey(channel));
}

// Scans left to right and copies whatever is not a placeholder. For "Hi @firstName" with the first
// name "@lastName", the match at index 3 appends the value and moves i by 10 to 13, the end, so
// the result is "Hi @lastName". Matching is case-sensitive and by prefix: "@firstNames" becomes
// the name followed by "s".
QString fill(const QString &text, const QString &firstName, const QString &lastName,
             const QString &number)
{
    const std::pair<QString, const QString *> placeholders[] = {
        {u"@firstName"_s, &firstName},
        {u"@lastName"_s, &lastName},
        {u"@zarnikNumber"_s, &number},
    };
    QString filled;
    filled.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text.at(i) == u'@') {
            for (const auto &[placeholder, value] : placeholders) {
                if (QStringView(text).sliced(i).startsWith(placeholder)) {
                    filled += *value;
                    i += placeholder.size();
                    replaced = true;
                    break;
                }
            }
        }
        // An "@" that starts no known placeholder is copied like any other character, which also
        // guarantees that the loop advances.
        if (!replaced)
            filled += text.at(i++);
    }
    return filled;
}

QString messageForChannel(Channel channel)
{
    const Settings &settings = Settings::sharedInstance();
    const QString account = settings.teravoxPhoneNumber();
    const QString number =
        account.isEmpty() ? u"N/A"_s : KolvoAdditions::stringAsPhoneNumber(account);
    // For the two posts both names are passed empty, so a name placeholder in their templates
    // disappears and is not published.
    const bool withNames = channel == Channel::Email || channel == Channel::Text;
    // An unset name leaves nothing where its placeholder stood.
    return fill(messageTemplate(channel), withNames ? settings.firstName() : QString(),
                withNames ? settings.lastName() : QString(), number);
}

QString composeURL(const QString &text)
{
    return u"tt://compose/new?message_text="_s + KolvoAdditions::stringWithPercentEscapes(text);
}

QUrl mailtoURL(const QString &subject, const QString &body)
{
    // The two-argument arg() replaces both markers in one pass. Chained calls would search the
    // escaped subject again and could take a "%20" in it for a marker.
    return QUrl(
        u"mailto:?subject=%1&body=%2"_s.arg(KolvoAdditions::stringWithPercentEscapes(subject),
                                            KolvoAdditions::stringWithPercentEscapes(body)),
        QUrl::StrictMode);
}

QJsonObject socialAttachment()
{
    // The site address serves as link, visible text and base of the logo's address, so all of them
    // follow the client domain.
    const QString site = u"https://"_s + Settings::sharedInstance().clientDomain();
    const QString logo = site + u"/images/logo-250x75.png"_s;
    return QJsonObject{
        {u"name"_s, u"Zarnik App for iPhone, iPad, iPod Touch and Android"_s},
        {u"href"_s, site},
        {u"caption"_s, u"{*actor*} is using Zarnik!"_s},
        {u"media"_s,
         QJsonArray{QJsonObject{{u"type"_s, u"image"_s}, {u"src"_s, logo}, {u"href"_s, site}}}},
        {u"properties"_s,
         QJsonObject{{u"Get the app here"_s, QJsonObject{{u"text"_s, site}, {u"href"_s, site}}}}},
    };
}

} // namespace TellAFriendMessages
