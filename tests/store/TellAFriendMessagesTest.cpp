/*
 * Checks the text side of sharing without opening a screen. Templates from Settings go through
 * messageForChannel() and are compared with the expected message, then awkward texts are encoded
 * by composeURL() and mailtoURL() and parsed back, and last the social attachment is written out
 * as JSON and read again. The fixture supplies the settings that the cases fill in.
 */
#include "TellAFriendFixture.h"

#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/ui/navigation/NavigatorURL.h"

#include <QJsonDocument>
#include <QUrlQuery>

using TellAFriendMessages::Channel;

class TellAFriendMessagesTest : public TellAFriendFixture
{
};

TEST_F(TellAFriendMessagesTest, TemplatesAreFilledForEachChannel)
{
    struct Case
    {
        const char *name;
        Channel channel;
        QString serverTemplate; // null: the server sent none
        // A value given as {} stands for an unset setting: a name then comes out empty and the
        // number as N/A.
        QString first, last, number;
        QString expected;
    };
    // Formatted by the shared helper, so the expectation follows the app's phone number format
    // instead of fixing one here.
    const QString formatted = KolvoAdditions::stringAsPhoneNumber(u"+15550001111"_s);
    const QList<Case> cases = {
        {"server template, names twice", Channel::Text,
         u"@firstName and @firstName @lastName: @zarnikNumber"_s, u"Ann"_s, u"Lee"_s,
         u"+15550001111"_s, u"Ann and Ann Lee: "_s + formatted},
        {"unset last name leaves nothing",
         Channel::Email,
         u"[@firstName][@lastName]"_s,
         u"Ann"_s,
         {},
         u"+15550001111"_s,
         u"[Ann][]"_s},
        {"no number",
         Channel::Twitter,
         u"@zarnikNumber / @zarnikNumber"_s,
         {},
         {},
         {},
         u"N/A / N/A"_s},
        {"posts take no names",
         Channel::Facebook,
         u"@firstName @zarnikNumber"_s,
         u"Ann"_s,
         {},
         {},
         u" N/A"_s},
        {"markup and per cent stay as written",
         Channel::Text,
         u"<b>50% off</b> %@ %1 %d @firstName"_s,
         u"Ann"_s,
         {},
         {},
         u"<b>50% off</b> %@ %1 %d Ann"_s},
        {"a name holding a placeholder is not expanded", Channel::Text, u"@firstName @lastName"_s,
         u"@zarnikNumber"_s, u"@lastName"_s, u"+15550001111"_s, u"@zarnikNumber @lastName"_s},
        {"blank server template gives the default",
         Channel::Text,
         u"   "_s,
         u"Ann"_s,
         {},
         {},
         TellAFriendMessages::fill(Localizer::localizedString(u"default_share_txt_body"_s),
                                   u"Ann"_s, {}, u"N/A"_s)},
        {"no server template gives the default",
         Channel::Email,
         QString(),
         {},
         {},
         {},
         TellAFriendMessages::fill(Localizer::localizedString(u"default_share_email_body"_s), {},
                                   {}, u"N/A"_s)},
    };
    // Inserted values must not be searched for placeholders again: with the first name
    // "@zarnikNumber", a further replacement would turn that name into the phone number. On the
    // Facebook channel "@firstName @zarnikNumber" gives " N/A", since the name is dropped but the
    // blank after it stays.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New settings keep one case's template and names out of the next. The reference below is
        // taken after the reset for that reason.
        Settings::resetSharedInstanceForTesting();
        Settings &settings = Settings::sharedInstance();
        settings.setInitializedSettings({});
        // The null case inserts no entry and the blank one inserts three spaces; both must end in
        // the default text.
        if (!c.serverTemplate.isNull())
            setServerTemplate(TellAFriendMessages::settingName(c.channel), c.serverTemplate);
        settings.setFirstName(c.first);
        settings.setLastName(c.last);
        settings.setTeravoxPhoneNumber(c.number);
        EXPECT_EQ(TellAFriendMessages::messageForChannel(c.channel), c.expected);
    }
    // The defaults are texts of their own, not their keys.
    EXPECT_NE(Localizer::localizedString(u"default_share_txt_body"_s), u"default_share_txt_body"_s);
}

TEST_F(TellAFriendMessagesTest, TextsSurviveTheComposeAddressAndTheMailLink)
{
    // These hold characters with a meaning of their own in an address: "%41" must not come back as
    // "A", nor the plus sign as a blank.
    const QStringList texts = {
        u"blanks and & ampersands ? questions = equals"_s, u"100% sure %41 %zz +plus #hash"_s,
        u"<script>alert('x')</script> \"quoted\""_s,       u"Zoë 中文 ✓\nsecond line"_s,
        u"message_text=evil&initial_thread_id=7"_s,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString url = TellAFriendMessages::composeURL(text);
        EXPECT_TRUE(url.startsWith(u"tt://compose/new?message_text="_s));
        const QVariantMap query = NavigatorURL::parse(url).query();
        EXPECT_EQ(query.value(u"message_text"_s).toString(), text);
        // The text "message_text=evil&initial_thread_id=7" must stay one value; an unescaped &
        // would add a second parameter.
        EXPECT_EQ(query.size(), 1);

        const QUrl mail = TellAFriendMessages::mailtoURL(u"Subject & more"_s, text);
        ASSERT_TRUE(mail.isValid());
        EXPECT_EQ(mail.scheme(), u"mailto"_s);
        const QUrlQuery mailQuery(mail);
        EXPECT_EQ(mailQuery.queryItemValue(u"body"_s, QUrl::FullyDecoded), text);
        EXPECT_EQ(mailQuery.queryItemValue(u"subject"_s, QUrl::FullyDecoded), u"Subject & more"_s);
    }
}

TEST_F(TellAFriendMessagesTest, TheSocialAttachmentIsJson)
{
    const QJsonObject attachment = TellAFriendMessages::socialAttachment();
    // The trip through text shows what a receiver would parse. A missing key reads as an empty
    // string or object, so a gap shows as a failed comparison and not as a crash.
    const QJsonObject parsed = QJsonDocument::fromJson(QJsonDocument(attachment).toJson()).object();
    EXPECT_EQ(parsed.value(u"name"_s).toString(),
              u"Zarnik App for iPhone, iPad, iPod Touch and Android"_s);
    EXPECT_EQ(parsed.value(u"caption"_s).toString(), u"{*actor*} is using Zarnik!"_s);
    const QString site = parsed.value(u"href"_s).toString();
    EXPECT_TRUE(site.startsWith(u"https://"_s));
    const QJsonObject media = parsed.value(u"media"_s).toArray().at(0).toObject();
    EXPECT_EQ(media.value(u"type"_s).toString(), u"image"_s);
    EXPECT_EQ(media.value(u"href"_s).toString(), site);
    const QJsonObject getApp =
        parsed.value(u"properties"_s).toObject().value(u"Get the app here"_s).toObject();
    EXPECT_EQ(getApp.value(u"text"_s).toString(), site);
    EXPECT_EQ(getApp.value(u"href"_s).toString(), site);
}
