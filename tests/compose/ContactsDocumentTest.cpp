/*
 * Checks the XML document built from address book people, first through static functions and then
 * through a builder that works off the main thread. People come out in last name order, and a
 * blacklisted person keeps an empty element. Expected results are either literal text or the
 * document read back with an XML parser, which also proves that it is well formed. A build can end
 * without a document: a step callback may stop it, and the builder may be cancelled or refuse to
 * start.
 */
#include "Classes/compose/contacts/ContactsDocument.h"
#include "Classes/compose/contacts/ContactsDocumentBuilder.h"
#include "tests/shell/ShellFixture.h"

#include "platform/foundation/Localizer.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Values go in exactly as given, so tests can pass null labels, control characters or half a
// surrogate pair.
AddressBookPerson contactsPerson(const QString &first, const QString &last,
                                 const QList<AddressBookStringValue> &phones = {})
{
    AddressBookPerson person;
    person.firstName = first;
    person.lastName = last;
    person.phones = phones;
    return person;
}

// A stopped build becomes a marker text that no XML document can equal, so a comparison fails
// readably instead of reading an empty optional.
QString documentText(const QList<AddressBookPerson> &people,
                     const std::optional<QStringList> &blacklist)
{
    const std::optional<QByteArray> document = ContactsDocument::build(people, blacklist);
    return document ? QString::fromUtf8(*document) : u"(stopped)"_s;
}

// Every "person" element as its flattened text: "" for an empty one.
QStringList personTexts(const QByteArray &document, QString *error)
{
    // Each child becomes "name=", its attributes in brackets, its text and ";". For example, a
    // phone_number of type mobile with the text 5550123 gives "phone_number=[mobile]5550123;".
    QStringList people;
    QXmlStreamReader reader(document);
    QString current;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // Counts open elements: contacts is 1, person 2 and a person's child 3. Starts count
            // up before the test and ends count down before theirs, so a child is recognised by a
            // depth above 2 at its start and of 2 at its end.
            ++depth;
            if (reader.name() == u"person"_s)
                current.clear();
            else if (depth > 2)
                current += reader.name().toString() + u'=';
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                current += u'[' + attribute.value().toString() + u']';
        } else if (reader.isCharacters()) {
            current += reader.text().toString();
        } else if (reader.isEndElement()) {
            --depth;
            if (reader.name() == u"person"_s)
                people << current;
            else if (depth >= 2)
                current += u';';
        }
    }
    // An error also ends the loop, so the people read up to that point are still returned. `error`
    // is written only on failure; callers pass an empty string and check that it stayed empty.
    if (reader.hasError())
        *error = reader.errorString();
    return people;
}

} // namespace

class ContactsDocumentTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // With an empty table the phone labels are not translated, so the expected types do not
        // depend on a language.
        Localizer::setTable({});
    }
};

TEST_F(ContactsDocumentTest, WritesTheExactDocumentWithEveryTextEscapedOnce)
{
    // The second phone has a null label, which is written as type "n/a". Its number, like the
    // first one, keeps its spaces and punctuation.
    AddressBookPerson ann =
        contactsPerson(u"Ann"_s, u"O'Neil & Co"_s,
                       {{u"mobile"_s, u"+1 (555) 010-2000"_s}, {QString(), u"555 0100"_s}});
    AddressBookPerson blocked = contactsPerson(u"Zed"_s, u"Zulu"_s, {{u"home"_s, u"5550199"_s}});
    // The blocked person is passed first but comes out last, since Zulu sorts after O'Neil. Being
    // blacklisted empties the element without changing its place.
    EXPECT_EQ(documentText({blocked, ann}, QStringList{u"Zed Zulu"_s}),
              u"<contacts><person><first_name>Ann</first_name><last_name>O&#39;Neil &amp; "
              "Co</last_name><composite_name>Ann O&#39;Neil &amp; Co</composite_name>"
              "<phone_number type=\"mobile\">+1 (555) 010-2000</phone_number>"
              "<phone_number type=\"n/a\">555 0100</phone_number></person><person/></contacts>"_s);
}

TEST_F(ContactsDocumentTest, BlacklistMatchesOnlyTheExactCompositeName)
{
    struct Case
    {
        const char *name;
        QString setting; // null: no setting
        QStringList emptied;
    };
    // The fourth person differs from the first only in letter case, and the last has a phone but
    // no name, so a blank blacklist entry could match it by mistake.
    const QList<AddressBookPerson> people = {
        contactsPerson(u"Ann"_s, u"Lee"_s),
        contactsPerson(u"Bob"_s, u"Moss"_s),
        contactsPerson(u"Cy"_s, u"Nunn"_s),
        contactsPerson(u"ann"_s, u"lee"_s),
        contactsPerson({}, {}, {{u"mobile"_s, u"5551"_s}}),
    };
    // Entries are split at commas and not trimmed: " Ann Lee,Bob Moss " gives " Ann Lee" and "Bob
    // Moss ", and neither equals a composite name.
    const QList<Case> cases = {
        {"two names", u"Ann Lee,Bob Moss"_s, {u"Ann Lee"_s, u"Bob Moss"_s}},
        {"missing setting", QString(), {}},
        {"empty setting", u""_s, {}},
        {"blank around a name", u" Ann Lee,Bob Moss "_s, {}},
        {"other case", u"ANN LEE"_s, {}},
        {"empty entry spares the nameless", u"Cy Nunn,,"_s, {u"Cy Nunn"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto blacklist = ContactsDocument::blacklistFromSetting(c.setting);
        // A null setting gives no blacklist at all, while one that is present gives a list, even
        // if it matches nobody.
        EXPECT_EQ(blacklist.has_value(), !c.setting.isNull());
        QStringList emptied;
        for (const AddressBookPerson &person : people) {
            const bool empty = ContactsDocument::personElement(person, blacklist) == u"<person/>"_s;
            // The element writer and the separate blacklist test must agree on every person, as
            // both are called from outside.
            EXPECT_EQ(empty, ContactsDocument::isBlacklisted(person, blacklist));
            if (empty)
                emptied << person.compositeName();
        }
        EXPECT_EQ(emptied, c.emptied);
    }
}

TEST_F(ContactsDocumentTest, HostileNamesGiveAWellFormedDocumentThatReadsBackAsTyped)
{
    // The text already contains "&amp;", which must come back as those five characters. Leaving it
    // unescaped would turn it into a plain "&" on reading.
    const QString markup = u"</first_name><script>alert(\"x\")</script>&amp;"_s;
    // XML 1.0 allows the tab but not the other three control characters, so those are dropped: the
    // text reads back as "Tab", a tab, then "herebell[0m".
    const QString control = u"Tab\there\u0001\u0007bell\u001b[0m"_s;
    const QList<AddressBookPerson> people = {
        contactsPerson(markup, u"Ünïcødé 😀"_s, {{u"<b>work</b>"_s, u"\"5550\" & '1'"_s}}),
        contactsPerson(control, u"Lone\xd800Surrogate"_s),
        // Nobody at all: no name, no organisation, no number.
        contactsPerson({}, {}),
        // A number but no name.
        contactsPerson({}, {}, {{u"mobile"_s, u"5550123"_s}}),
    };
    const std::optional<QByteArray> document = ContactsDocument::build(people, std::nullopt);
    ASSERT_TRUE(document);
    QString error;
    const QStringList read = personTexts(*document, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Sorted by last name: the nameless first, then "Lone…", then "Ünïcødé".
    EXPECT_EQ(read, (QStringList{
                        u""_s,
                        u"phone_number=[mobile]5550123;"_s,
                        u"first_name=Tab\therebell[0m;last_name=LoneSurrogate;"
                        "composite_name=Tab\therebell[0m LoneSurrogate;"_s,
                        u"first_name=%1;last_name=Ünïcødé 😀;composite_name=%1 Ünïcødé 😀;"
                        "phone_number=[<b>work</b>]\"5550\" & '1';"_s.arg(markup),
                    }));
    // Nothing of the markup became an element.
    EXPECT_FALSE(document->contains("<script>"));
    // Without the closing bracket the search matches both `<person>` and `<person/>`, so the
    // person with no data is counted as well.
    EXPECT_EQ(document->count("<person"), 4);
}

TEST_F(ContactsDocumentTest, AnEmptyBookIsAContactsElementWithoutChildren)
{
    EXPECT_EQ(documentText({}, QStringList{u"Ann Lee"_s}), u"<contacts/>"_s);
}

TEST_F(ContactsDocumentTest, PeopleGoInLastNameOrderAndAPhonelessPersonKeepsItsNames)
{
    // The input is in reverse order, and "adams" is lower case. By character code it would sort
    // after "Baker", so the expected order shows that case is ignored.
    const QString text =
        documentText({contactsPerson(u"Zoe"_s, u"Young"_s), contactsPerson(u"Al"_s, u"Baker"_s),
                      contactsPerson(u"Cat"_s, u"adams"_s)},
                     std::nullopt);
    EXPECT_LT(text.indexOf(u"adams"_s), text.indexOf(u"Baker"_s));
    EXPECT_LT(text.indexOf(u"Baker"_s), text.indexOf(u"Young"_s));
    EXPECT_TRUE(text.contains(u"<person><first_name>Zoe</first_name><last_name>Young</last_name>"
                              "<composite_name>Zoe Young</composite_name></person>"_s));
}

TEST_F(ContactsDocumentTest, APhoneLabelIsItsTextLowerCased)
{
    // The table turns "mobile" into "Mobile", yet the type must be "mobile", so lower-casing comes
    // after translation. A label without an entry, such as "Pager Two", is lower-cased as it
    // stands.
    Localizer::setTable({{u"mobile"_s, u"Mobile"_s}, {u"N/A"_s, u"N/A"_s}});
    EXPECT_EQ(ContactsDocument::phoneType(u"mobile"_s), u"mobile"_s);
    EXPECT_EQ(ContactsDocument::phoneType(u"Pager Two"_s), u"pager two"_s);
    EXPECT_EQ(ContactsDocument::phoneType(QString()), u"n/a"_s);
}

TEST_F(ContactsDocumentTest, StepsOncePerPersonAndAStopLeavesNoDocument)
{
    QList<AddressBookPerson> people;
    for (int i = 0; i < 10; ++i)
        people << contactsPerson(u"P"_s, QString::number(i));
    QList<qsizetype> steps;
    // The callback gets the person's index and the total, and returns true to go on.
    const auto whole = ContactsDocument::build(people, std::nullopt, [&](qsizetype i, qsizetype n) {
        EXPECT_EQ(n, 10);
        steps << i;
        return true;
    });
    ASSERT_TRUE(whole);
    EXPECT_EQ(steps, (QList<qsizetype>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Returning false at index 4, the fifth person, gives no document at all, not one with the
    // first four people.
    const auto stopped =
        ContactsDocument::build(people, std::nullopt, [](qsizetype i, qsizetype) { return i < 4; });
    EXPECT_FALSE(stopped);
}

TEST_F(ContactsDocumentTest, TheBuilderWorksOffTheMainThreadAndReportsOnIt)
{
    QList<AddressBookPerson> people;
    for (int i = 0; i < 5000; ++i)
        people << contactsPerson(u"First%1"_s.arg(i), u"Last%1"_s.arg(i, 4, 10, QChar(u'0')),
                                 {{u"mobile"_s, u"555%1"_s.arg(i)}});
    auto book = std::make_shared<const AddressBookSnapshot>(people, 5001);
    ContactsDocumentBuilder builder;
    QList<float> progress;
    std::optional<QByteArray> document;
    // Starts true and can only turn false, so a single report on another thread is enough to fail
    // the check at the end.
    bool onMain = true;
    ASSERT_TRUE(builder.start(
        book, std::nullopt,
        [&](float value) {
            onMain = onMain && QThread::currentThread() == qApp->thread();
            progress << value;
        },
        [&](const QByteArray &built) {
            onMain = onMain && QThread::currentThread() == qApp->thread();
            document = built;
        }));
    // start() came back before the document was there: nothing has been reported yet.
    EXPECT_TRUE(builder.isRunning());
    // Both reports arrive through the main thread's event loop, which has not turned since
    // start(), so even a very fast build could not have delivered yet.
    EXPECT_FALSE(document);
    ASSERT_TRUE(waitUntil([&] { return document.has_value(); }, 60000));
    EXPECT_FALSE(builder.isRunning());
    EXPECT_TRUE(onMain);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Progress never reports 1 here: completion is told by the document callback. The values
    // before it may only rise or repeat.
    EXPECT_LT(progress.constLast(), 1.0f);
    EXPECT_EQ(document->count("<person>"), 5000);
}

TEST_F(ContactsDocumentTest, ACancelledOrDeniedBuildReportsNothing)
{
    QList<AddressBookPerson> people;
    for (int i = 0; i < 2000; ++i)
        people << contactsPerson(u"P"_s, QString::number(i));
    // Both callbacks raise the same counter. It lives outside the inner block because they hold a
    // reference to it, and it has to outlast the builder.
    int reports = 0;
    {
        ContactsDocumentBuilder builder;
        ASSERT_TRUE(builder.start(
            std::make_shared<const AddressBookSnapshot>(people, 2001), std::nullopt,
            [&](float) { ++reports; }, [&](const QByteArray &) { ++reports; }));
        // Cancelled straight after the start, while 2000 people are still to be written.
        // isRunning() must be false at once, without waiting for the event loop.
        builder.cancel();
        EXPECT_FALSE(builder.isRunning());
        // A denied book (its file unreadable) starts nothing.
        EXPECT_FALSE(builder.start(
            std::make_shared<const AddressBookSnapshot>(), std::nullopt, [&](float) { ++reports; },
            [&](const QByteArray &) { ++reports; }));
    }
    // The builder is destroyed by now. These turns would deliver any report its worker had already
    // queued, so a count of 0 covers late ones too.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);
}
