#include "TellAFriendMessages.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Localizer.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace TellAFriendMessages {

QString settingName(Channel channel)
{
    switch (channel) {
    case Channel::Facebook:
        return u"ShareViaFacebookMsg"_s;
    case Channel::Twitter:
        return u"ShareViaTwitterMsg"_s;
    case Channel::Email:
        return u"ShareViaEmailMsg"_s;
    case Channel::Text:
        break;
    }
    return u"ShareViaTxtMsg"_s;
}

QString defaultKey(Channel channel)
{
    switch (channel) {
    case Channel::Facebook:
        return u"default_share_facebook_body"_s;
    case Channel::Twitter:
        return u"default_share_twitter_body"_s;
    case Channel::Email:
        return u"default_share_email_body"_s;
    case Channel::Text:
        break;
    }
    return u"default_share_txt_body"_s;
}

QString eventValue(Channel channel)
{
    switch (channel) {
    case Channel::Facebook:
        return u"Facebook"_s;
    case Channel::Twitter:
        return u"Twitter"_s;
    case Channel::Email:
        return u"Email"_s;
    case Channel::Text:
        break;
    }
    return u"Text"_s;
}

QString messageTemplate(Channel channel)
{
    const QString server =
        Settings::sharedInstance().getInitializedSettingForKey(settingName(channel));
    if (!server.trimmed().isEmpty())
        return server;
    return Localizer::localizedString(defaultKey(channel));
}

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
    return QUrl(
        u"mailto:?subject=%1&body=%2"_s.arg(KolvoAdditions::stringWithPercentEscapes(subject),
                                            KolvoAdditions::stringWithPercentEscapes(body)),
        QUrl::StrictMode);
}

QJsonObject socialAttachment()
{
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
