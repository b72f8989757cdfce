/*
 * Checks how PhoneNumbersDataSource turns a text into rows of address-book numbers and chat
 * buddies. A search first waits for kSearchDelay on the manual scheduler, then runs as a job on a
 * thread of its own, and its finish is counted by the FinishCounter that SetUp adds as a delegate.
 * The tests set up the address book and rosters first, then either take all steps at once with
 * rowsFor or stop between them, to change the text, the rosters or the data source while a search
 * is waiting or running.
 */
#include "ComposeFixture.h"

namespace {

QVariantMap buddy(const QString &id, const QVariant &name, const QVariant &presence,
                  const std::shared_ptr<ChatService> &service)
{
    QVariantMap item{
        {u"id"_s, id},
        {ChatService::kChatServiceKey, QVariant::fromValue(ChatService::WeakRef(service))}};
    // An invalid variant leaves the key out, which is not the same as an empty value: a missing
    // presence makes a buddy unpickable, while an empty one does not.
    if (name.isValid())
        item.insert(u"display_name"_s, name);
    if (presence.isValid())
        item.insert(u"presence"_s, presence);
    return item;
}

} // namespace

class PhoneNumbersDataSourceTest : public ComposeFixture
{
protected:
    void SetUp() override
    {
        ComposeFixture::SetUp();
        source = std::make_shared<PhoneNumbersDataSource>();
        source->addDelegate(&counter);
    }

    // Searches and waits for the rows.
    QStringList rowsFor(const QString &text)
    {
        // The text has to differ from the one before. A repeated text starts no search, so there
        // would be nothing to wait for.
        source->search(text);
        EXPECT_TRUE(deliver(counter)) << text.toStdString();
        return rowTexts(source);
    }

    FinishCounter counter;
};

TEST_F(PhoneNumbersDataSourceTest, PeopleByNamePrefixAndPickableBuddiesByName)
{
    writeAddressBook({
        person(u"Anna"_s, u"Berg"_s,
               {{u"mobile"_s, u"555-0101"_s}, {u"home"_s, u"555-0102"_s}, {{}, u"555-0103"_s}}),
        person(u"Andreas"_s, {}, {}),                  // no number
        person({}, {}, {{u"mobile"_s, u"5550199"_s}}), // no name
        person(u"Bert"_s, u"Anders"_s, {{u"Ice cream van"_s, u"+1 555 0104"_s}}),
        person(u"Ingrid"_s, u"Ek"_s, {{u"mobile"_s, u"5550105"_s}}), // no name starts with "an"
    });
    // This buddy is available and its name contains "an", yet it is in none of the expected rows:
    // the texting service adds people from the address book, not its roster.
    texting->setRosterObjects(std::make_shared<const QVariantList>(
        QVariantList{buddy(u"near"_s, u"Anna Nearby"_s, u"available"_s, texting)}));
    // Carla and Dan fail on their presence, Hanna has none and "g" has no name. Hanne passes
    // because "Offline" with a capital is not the blocked "offline"; JOANNA passes because names
    // are matched without regard to case.
    auto other = addService(4, u"Other"_s,
                            {buddy(u"c"_s, u"Carla Andersson"_s, u"offline"_s, nullptr),
                             buddy(u"d"_s, u"Dan"_s, u"unavailable"_s, nullptr),
                             buddy(u"e"_s, u"Hanna"_s, {}, nullptr),
                             buddy(u"f"_s, u"Hanne"_s, u"Offline"_s, nullptr),
                             buddy(u"g"_s, {}, u"available"_s, nullptr),
                             buddy(u"h"_s, u"JOANNA"_s, u"away"_s, nullptr)});
    struct Case
    {
        const char *name;
        QString text;
        QStringList rows;
    };
    const QList<Case> cases = {
        {"prefix of a first or last name, and buddies containing the text",
         u"an"_s,
         {u"Anna Berg | 555-0101 (mobile)"_s, u"Anna Berg | 555-0102 (home)"_s,
          u"Anna Berg | 555-0103 (N/A)"_s, u"Bert Anders | +1 555 0104 (Ice cream van)"_s,
          u"Hanne | (Other)"_s, u"JOANNA | (Other)"_s}},
        {"blank text: no people, every pickable buddy",
         u" "_s,
         {u"Alice A. | (Chat)"_s, u"Hanne | (Other)"_s, u"JOANNA | (Other)"_s}},
        {"no match", u"zz"_s, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rowsFor(c.text), c.rows) << c.name;

    // Each row carries its recipient: people on the texting service under their name, buddies
    // on their own service.
    rowsFor(u"an"_s);
    // The items stand in the order of the rows above: 0 to 2 are Anna's numbers, 3 is Bert, 4 and
    // 5 are the buddies.
    const QList<TableItemPtr> items = source->items();
    ASSERT_EQ(items.size(), 6);
    const auto anna = RecipientItem::recipientOfObject(items.at(0));
    EXPECT_EQ(anna->getChatService(), texting);
    // The row shows the number as written, "555-0101", while the recipient has it without
    // separators. A leading plus is kept, as Bert's number shows.
    EXPECT_EQ(anna->phoneNumber(), u"5550101"_s);
    EXPECT_EQ(anna->compositeNameWithDb(nullptr), u"Anna Berg"_s);
    EXPECT_EQ(RecipientItem::recipientOfObject(items.at(3))->phoneNumber(), u"+15550104"_s);
    const auto hanne = RecipientItem::recipientOfObject(items.at(4));
    EXPECT_EQ(hanne->getChatService(), other);
    // A buddy has no phone number, so its id stands in that place.
    EXPECT_EQ(hanne->phoneNumber(), u"f"_s);
}

TEST_F(PhoneNumbersDataSourceTest, PresenceRule)
{
    // The comparison is exact: a missing value, "offline" and "unavailable" rule a buddy out, and
    // any other text lets it in, even an empty one.
    const QList<QPair<QVariant, bool>> cases = {
        {QVariant(), false},
        {QVariant(u"offline"_s), false},
        {QVariant(u"unavailable"_s), false},
        {QVariant(u"available"_s), true},
        {QVariant(u"Offline"_s), true},
        {QVariant(u""_s), true},
    };
    for (const auto &[presence, pickable] : cases)
        EXPECT_EQ(ChatService::isPresencePickable(presence), pickable)
            << presence.toString().toStdString();
}

TEST_F(PhoneNumbersDataSourceTest, TheTextIsANamePrefixAndNothingElse)
{
    writeAddressBook({person(u"Anna"_s, {}, {{u"mobile"_s, u"5550101"_s}}),
                      person(u"*Star"_s, {}, {{u"mobile"_s, u"5550102"_s}}),
                      person(u"100%"_s, u"Pure"_s, {{u"mobile"_s, u"5550103"_s}})});
    // With the chat service gone, the rows can come from the address book alone.
    ChatServiceManager::sharedInstance().removeChatService(chat);
    // Read as a wildcard, "A*" would find Anna and "%" would find everybody. As plain prefixes,
    // "*" finds just the name that begins with a star, and "%" finds nothing because "100%" does
    // not begin with it.
    const QList<QPair<QString, QStringList>> cases = {
        {u"A*"_s, {}}, {u"*"_s, {u"*Star | 5550102 (mobile)"_s}},        {u".*"_s, {}},
        {u"%"_s, {}},  {u"100%"_s, {u"100% Pure | 5550103 (mobile)"_s}}, {u"' OR 1=1 --"_s, {}},
    };
    for (const auto &[text, rows] : cases)
        EXPECT_EQ(rowsFor(text), rows) << text.toStdString();
}

TEST_F(PhoneNumbersDataSourceTest, RowsComeFromTheFirstHundredPeopleOfThousands)
{
    QList<AddressBookPerson> people;
    for (int i = 1; i <= 3000; ++i) {
        // 150 people match "Kim"; the others do not.
        const QString first = i % 20 == 0 ? u"Kim"_s : u"Lee"_s;
        // Padding to four digits makes the order of the names the order of the numbers, so the
        // first and last rows can be predicted.
        people << person(first, u"N%1"_s.arg(i, 4, 10, QLatin1Char('0')),
                         {{u"mobile"_s, u"555%1"_s.arg(i, 4, 10, QLatin1Char('0'))}});
    }
    writeAddressBook(people);
    ChatServiceManager::sharedInstance().removeChatService(chat);
    const QStringList rows = rowsFor(u"kim"_s);
    ASSERT_EQ(rows.size(), PhoneNumbersDataSource::kMaxPeople);
    EXPECT_EQ(rows.first(), u"Kim N0020 | 5550020 (mobile)"_s);
    // Every twentieth person is a Kim, so the hundredth match is number 100 * 20 = 2000. The limit
    // counts people; the rows come to the same number because each person has one phone number.
    EXPECT_EQ(rows.last(), u"Kim N2000 | 5552000 (mobile)"_s);
}

TEST_F(PhoneNumbersDataSourceTest, OnlyTheLastOfQuickChangesSearches)
{
    writeAddressBook({person(u"Anna"_s, {}, {{u"mobile"_s, u"5550101"_s}}),
                      person(u"Anton"_s, {}, {{u"mobile"_s, u"5550102"_s}})});
    source->search(u"a"_s);
    source->search(u"an"_s);
    source->search(u"ann"_s);
    EXPECT_EQ(source->searchCount(), 3);
    // All three texts were counted, but each new one replaced the wait of the one before, so a
    // single search is left to run.
    EXPECT_EQ(scheduler->pendingCount(source.get()), 1);
    ASSERT_TRUE(deliver(counter));
    EXPECT_EQ(rowTexts(source), QStringList{u"Anna | 5550101 (mobile)"_s});
    // A later search's rows come after any earlier job's: none came between.
    EXPECT_EQ(rowsFor(u"ant"_s), QStringList{u"Anton | 5550102 (mobile)"_s});
    // One finish for "ann" and one for "ant"; "a" and "an" ended before they became jobs.
    EXPECT_EQ(counter.finished, 2);

    // The same text again starts nothing and keeps the rows.
    source->search(u"ant"_s);
    EXPECT_EQ(source->searchCount(), 4);
    EXPECT_EQ(scheduler->pendingCount(source.get()), 0);
    EXPECT_EQ(rowTexts(source), QStringList{u"Anton | 5550102 (mobile)"_s});
}

TEST_F(PhoneNumbersDataSourceTest, AStaleJobDeliversNothing)
{
    writeAddressBook({person(u"Anna"_s, {}, {{u"mobile"_s, u"5550101"_s}}),
                      person(u"Bo"_s, {}, {{u"mobile"_s, u"5550102"_s}})});
    ChatServiceManager::sharedInstance().removeChatService(chat);
    // The first job is on its thread when the next keystroke comes.
    source->search(u"an"_s);
    // Starts the job for "an" without waiting for its rows, so it is already under way when "bo"
    // replaces it.
    scheduler->advance(PhoneNumbersDataSource::kSearchDelay);
    source->search(u"bo"_s);
    ASSERT_TRUE(deliver(counter));
    EXPECT_EQ(rowTexts(source), QStringList{u"Bo | 5550102 (mobile)"_s});
    // One more full search gives the rows of the old job time to turn up. The count of 2 covers
    // "bo" and "b"; a delivery for "an" would have made it 3.
    EXPECT_EQ(rowsFor(u"b"_s), QStringList{u"Bo | 5550102 (mobile)"_s});
    EXPECT_EQ(counter.finished, 2);

    // A finished job that is not the newest is dropped on delivery too.
    auto late = std::make_shared<SearchJob>(u"an"_s, source->searchCount() - 1);
    late->setMatches({TableTextItem::itemWithText(u"late"_s)});
    source->searchComplete(late);
    EXPECT_EQ(rowTexts(source), QStringList{u"Bo | 5550102 (mobile)"_s});
    EXPECT_EQ(counter.finished, 2);
}

TEST_F(PhoneNumbersDataSourceTest, AJobReadsTheRostersAsTheyWereWhenItStarted)
{
    struct Case
    {
        const char *name;
        bool changeBeforeStart;
        QStringList rows;
    };
    const QList<Case> cases = {
        {"changed while the job runs", false, {u"Alice A. | (Chat)"_s}},
        {"changed while the search waits", true, {u"Zed | (Chat)"_s}},
    };
    ChatServiceManager::sharedInstance().removeChatService(chat);
    for (const Case &c : cases) {
        chat->setRosterObjects(std::make_shared<const QVariantList>(
            QVariantList{buddy(u"Alice@Example"_s, u"Alice A."_s, u"available"_s, chat)}));
        ChatServiceManager::sharedInstance().addChatService(chat);
        auto change = [&] {
            chat->setRosterObjects(std::make_shared<const QVariantList>(
                QVariantList{buddy(u"zed"_s, u"Zed"_s, u"available"_s, chat)}));
            // Taking the service out and adding it again changes the manager's list as well as the
            // roster.
            ChatServiceManager::sharedInstance().removeChatService(chat);
            ChatServiceManager::sharedInstance().addChatService(chat);
        };
        // The case's name serves as a throwaway text. Both passes search for the empty text, and
        // without another text in between the second pass would repeat the last one and start
        // nothing.
        source->search(c.name);
        source->search(u""_s);
        if (c.changeBeforeStart)
            change();
        // Read before the clock moves, so that even a job that finishes at once is noticed.
        const int before = counter.finished;
        scheduler->advance(PhoneNumbersDataSource::kSearchDelay);
        // The delay is over and the job has taken its rosters, so this change comes too late to
        // show in its rows.
        if (!c.changeBeforeStart)
            change();
        ASSERT_TRUE(waitUntil([&] { return counter.finished > before; })) << c.name;
        EXPECT_EQ(rowTexts(source), c.rows) << c.name;
        ChatServiceManager::sharedInstance().removeChatService(chat);
    }
}

TEST_F(PhoneNumbersDataSourceTest, AGoneDataSourceGetsNoRows)
{
    writeAddressBook({person(u"Anna"_s, {}, {{u"mobile"_s, u"5550101"_s}})});
    source->search(u"an"_s);
    scheduler->advance(PhoneNumbersDataSource::kSearchDelay);
    // The weak pointer shows that the running job does not keep its data source alive: letting go
    // of the one strong reference here is enough to end it.
    std::weak_ptr<PhoneNumbersDataSource> gone = source;
    source.reset();
    EXPECT_TRUE(gone.expired());
    // A later data source is told only of its own search.
    source = std::make_shared<PhoneNumbersDataSource>();
    // A second counter keeps the two sources apart: a late delivery from the first would show in
    // counter, which has to stay at 0.
    FinishCounter fresh;
    source->addDelegate(&fresh);
    source->search(u"a"_s);
    ASSERT_TRUE(deliver(fresh));
    EXPECT_EQ(fresh.finished, 1);
    EXPECT_EQ(counter.finished, 0);
    EXPECT_EQ(source->titleForEmpty(), u"No names found"_s);
    EXPECT_EQ(source->titleForLoading(false), u"Searching..."_s);
}

TEST_F(PhoneNumbersDataSourceTest, ADeniedAddressBookStillListsBuddies)
{
    QFile file(AddressBook::sharedInstance().filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    // Closing writes the broken text out before the address book is created anew and reads it.
    file.close();
    AddressBook::resetSharedInstanceForTesting();
    ASSERT_FALSE(AddressBook::sharedInstance().isAccessible());
    EXPECT_EQ(rowsFor(u"al"_s), QStringList{u"Alice A. | (Chat)"_s});
}
