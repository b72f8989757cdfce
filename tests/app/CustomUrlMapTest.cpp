#include "Classes/app/CustomUrlMap.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(CustomUrlMapTest, WholeLinksMapInAnyLetterCaseAndNothingElseDoes)
{
    struct Case
    {
        QString link;
        QString expected; // null: maps to nothing
    };
    const Case cases[] = {
        {u"kolvo://chatservices"_s, u"tt://settings/chat_services"_s},
        {u"kolvo://settings"_s, u"tt://settings"_s},
        {u"KOLVO://Settings"_s, u"tt://settings"_s},
        {u"other://SETTINGS"_s, u"tt://settings"_s},
        {u"kolvo://uploadcontacts"_s, u"tt://uploadContacts"_s},
        {u"kolvo://uploadContacts"_s, u"tt://uploadContacts"_s},
        {u"kolvo://tellafriend"_s, u"tt://tellAFriend"_s},
        {u"kolvo://tarnel"_s, u"tt://settings/away"_s},
        {u"kolvo://store"_s, u"tt://store"_s},
        {u"kolvo://settings/"_s, QString()},
        {u"kolvo://settings?x=1"_s, QString()},
        {u"kolvo://settings#top"_s, QString()},
        {u"kolvo://settings/away"_s, QString()},
        {u"kolvo://unknown"_s, QString()},
        {u"kolvo://"_s, QString()},
        {u"tt://settings"_s, QString()},
        {u"TT://store"_s, QString()},
        {u"settings"_s, QString()},
        {u""_s, QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CustomUrlMap::mapCustomUrl(c.link), c.expected) << c.link.toStdString();
        EXPECT_EQ(CustomUrlMap::mapCustomUrl(QUrl(c.link)).isNull(), c.expected.isNull())
            << c.link.toStdString();
    }
}
