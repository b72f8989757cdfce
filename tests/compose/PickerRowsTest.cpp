/*
 * Checks the lists behind the tabs without opening a picker: a data source is built straight from
 * a service and its rows are read back as text, with "|" between sections. The roster source
 * groups by first character and supports search, while the nearby source groups by distance and
 * ends with a Compose row. Two text helpers are tested as well, one that finds a section's
 * character and one that turns a service name into an icon file name.
 */
#include "Classes/compose/pickers/ChatServiceContactsDataSource.h"
#include "Classes/compose/pickers/ZURUZServiceContactsDataSource.h"
#include "PickerFixture.h"

#include "platform/ui/tables/SectionGrouping.h"
#include "platform/ui/tables/TableStyledButtonItem.h"

class PickerRowsTest : public PickerFixture
{
};

// QString holds UTF-16 units, and one visible character can take several of them, so taking the
// first unit alone could cut a character in half. The left(n) values are the number of units
// expected for each text.
TEST_F(PickerRowsTest, FirstWholeCharacter)
{
    // A letter followed by a combining accent: two units that must stay together.
    const QString decomposedE = u"E\u0301mile"_s;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80 Joy");
    const QString script = QString::fromUtf8("\xF0\x9D\x92\x9C"
                                             "lpha");
    // Two four-byte UTF-8 sequences, each of which becomes a surrogate pair, so the flag takes
    // four units.
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA team");
    struct Case
    {
        QString text;
        QString first;
    };
    for (const Case &c :
         {Case{u"alice"_s, u"a"_s}, Case{decomposedE, decomposedE.left(2)},
          Case{emoji, emoji.left(2)}, Case{script, script.left(2)}, Case{flag, flag.left(4)},
          Case{u"\u0416enya"_s, u"\u0416"_s}, Case{QString(), QString()}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SectionGrouping::firstWholeCharacter(c.text), c.first);
    }
}

TEST_F(PickerRowsTest, SectionsAreTitledByWholeCharactersInCaseInsensitiveOrder)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Given out of order on purpose. Sorting by raw character codes would put "Bob" before
    // "alice", because capitals come first there.
    setRoster(chat3,
              {buddy(u"b1"_s, u"Bob"_s, u"available"_s),
               buddy(u"e1"_s, emoji + u" Joy"_s, u"available"_s),
               buddy(u"a1"_s, u"alice"_s, u"available"_s), buddy(u"a3"_s, u"amy"_s, u"busy"_s)});
    auto source =
        ChatServiceContactsDataSource::chatServiceContactsDataSourceWithChatService(chat3);
    // A section title keeps the case of its row, "a" from "alice" and "B" from "Bob", while the
    // index titles below are in upper case and start with the search entry.
    EXPECT_EQ(source->sections(), (QStringList{u"a"_s, u"B"_s, emoji}));
    EXPECT_EQ(rowTexts(*source),
              (QStringList{u"alice (available)"_s, u"amy (busy)"_s, u"|"_s, u"Bob (available)"_s,
                           u"|"_s, emoji + u" Joy (available)"_s}));
    EXPECT_EQ(source->sectionIndexTitlesForTableView(nullptr),
              (QStringList{TableView::indexSearch(), u"A"_s, u"B"_s, emoji}));
}

// Olga, Uwe and Mia get no row: their presence is "offline", "unavailable" or a null string. Cleo
// stays because "Offline" with a capital is not the same text. Dan shows the display text instead
// of "dnd", and a buddy without a name is listed by id.
TEST_F(PickerRowsTest, RosterRowsTextAndFilters)
{
    QVariantMap shown = buddy(u"d1"_s, u"Dan"_s, u"dnd"_s);
    shown.insert(u"presence_display"_s, u"Do not disturb"_s);
    setRoster(chat3,
              {shown, buddy(u"o1"_s, u"Olga"_s, u"offline"_s),
               buddy(u"u1"_s, u"Uwe"_s, u"unavailable"_s), buddy(u"m1"_s, u"Mia"_s, QString()),
               buddy(u"e1"_s, u"Eve"_s, u""_s), buddy(u"c1"_s, u"Cleo"_s, u"Offline"_s),
               buddy(u"p1"_s, u"Pat"_s, u"available"_s, u"3 km"_s),
               buddy(u"nameless@chat"_s, QString(), u"available"_s)});
    auto source =
        ChatServiceContactsDataSource::chatServiceContactsDataSourceWithChatService(chat3);
    EXPECT_EQ(
        rowTexts(*source),
        (QStringList{u"Cleo (Offline)"_s, u"|"_s, u"Dan (Do not disturb)"_s, u"|"_s, u"Eve"_s,
                     u"|"_s, u"nameless@chat (available)"_s, u"|"_s, u"Pat (available) (3 km)"_s}));

    // The search matches the whole row text, presence included.
    source->search(u"AVAIL"_s);
    EXPECT_EQ(rowTexts(*source),
              (QStringList{u"nameless@chat (available)"_s, u"|"_s, u"Pat (available) (3 km)"_s}));
    EXPECT_TRUE(source->titleForEmpty().isEmpty());
    source->search(QString());
    // Ending the search brings back the five sections, one each for Cleo, Dan, Eve, nameless@chat
    // and Pat.
    EXPECT_EQ(source->numberOfSectionsInTableView(nullptr), 5);

    // A service that is not ready lists nobody and says so.
    chat3->setIsReady(false);
    setRoster(chat3, {buddy(u"p1"_s, u"Pat"_s, u"available"_s)});
    // Pat is available, so the empty list can come only from the service not being ready. The rows
    // are rebuilt by this call.
    source->reloadRows();
    EXPECT_TRUE(source->isEmpty());
    EXPECT_EQ(source->titleForEmpty(), u"No Chat contacts available"_s);
}

TEST_F(PickerRowsTest, RowsCarryRecipientsOnTheirOwnService)
{
    setRoster(chat3, {buddy(u"alice@chat"_s, u"Alice"_s, u"available"_s)});
    auto source =
        ChatServiceContactsDataSource::chatServiceContactsDataSourceWithChatService(chat3);
    EXPECT_EQ(recipientText(source->objectForRowAtIndexPath(nullptr, {0, 0})), u"alice@chat@3"_s);
}

// Distances are compared as numbers: 0.5, 2, 10. As text, "10 km" would come before "2 km". Users
// at the same distance keep their roster order, so "Two" stays ahead of "Also two". A user without
// a distance comes after those with one, and Compose is last.
TEST_F(PickerRowsTest, NearbyGroupsInNumericOrderWithComposeRow)
{
    setRoster(nearby, {buddy(u"+1"_s, u"Ten"_s, u"available"_s, u"10 km"_s),
                       buddy(u"+2"_s, u"Two"_s, u"available"_s, u"2 km"_s),
                       buddy(u"+3"_s, u"Half"_s, u"available"_s, u"0.5 km"_s),
                       buddy(u"+4"_s, u"Somewhere"_s, u"available"_s),
                       buddy(u"+5"_s, u"Also two"_s, u"available"_s, u"2 km"_s),
                       buddy(u"+6"_s, u"Asleep"_s, u"offline"_s, u"1 km"_s)});
    auto source =
        ZURUZServiceContactsDataSource::chatServiceContactsDataSourceWithChatService(nearby);
    EXPECT_EQ(rowTexts(*source), (QStringList{u"Half (0.5 km)"_s, u"|"_s, u"Two (2 km)"_s,
                                              u"Also two (2 km)"_s, u"|"_s, u"Ten (10 km)"_s,
                                              u"|"_s, u"Somewhere"_s, u"|"_s, u"Compose"_s}));
    EXPECT_EQ(source->sections(), QStringList(5, QString()));
    EXPECT_TRUE(source->sectionIndexTitlesForTableView(nullptr).isEmpty());
    // Four groups take sections 0 to 3, so Compose sits alone in section 4. It must be the very
    // object that composeItem returns.
    EXPECT_EQ(source->objectForRowAtIndexPath(nullptr, {4, 0}), source->composeItem());

    setRoster(nearby, {buddy(u"+6"_s, u"Asleep"_s, u"offline"_s, u"1 km"_s)});
    // With nobody to list, one section without rows remains and its title carries the message.
    // There is no Compose row then, so composeItem is null. The source has followed the new roster
    // without a reload call.
    EXPECT_EQ(source->sections(), QStringList{u"Nobody nearby right now"_s});
    EXPECT_EQ(source->numberOfRowsInSection(nullptr, 0), 0);
    EXPECT_EQ(source->composeItem(), nullptr);
}

// The name becomes part of a file name, so just ASCII letters, digits, "_" and "-" are let
// through, and "ICQ" is turned into lower case. One other character anywhere in the name gives the
// default icon.
TEST_F(PickerRowsTest, TabIconNameOnlyFromPlainNames)
{
    const QString fallback = ContactPicker::defaultTabIconName();
    struct Case
    {
        QString name;
        QString icon;
    };
    for (const Case &c :
         {Case{u"ICQ"_s, u"icq-tabbar-icon.png"_s},
          Case{u"gtalk_2-b"_s, u"gtalk_2-b-tabbar-icon.png"_s}, Case{u"Yahoo!"_s, fallback},
          Case{u"../../etc/x"_s, fallback}, Case{u"a/b"_s, fallback}, Case{u"icq\n"_s, fallback},
          Case{u"Jabber Chat"_s, fallback}, Case{u"\u00C9cho"_s, fallback}, Case{u"%@"_s, fallback},
          Case{QString(), fallback}}) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ContactPicker::tabIconNameForServiceName(c.name), c.icon);
    }
}
