/*
 * Checks a map from URL patterns to class names, initializers and operations, in which each
 * pattern stays as long as some owner holds it. A match prefers a literal pattern, then one with
 * an argument, and sends URLs of other schemes to the catch-all. Registering adds a hold for an
 * owner and removing drops one. Threads sharing the map take its lock around their calls.
 */
#include "UiFixture.h"

class URLMapTest : public UiFixture
{
protected:
    URLMap map;
    // Owners are told apart by address, so the equal values don't matter; two separate objects are
    // enough.
    const int ownerA = 0;
    const int ownerB = 0;
};

TEST_F(URLMapTest, MatchesLiteralPatternsArgumentsAndTheCatchAll)
{
    ASSERT_TRUE(map.fromSharedViewController(&ownerA, "tt://thread/(initWithThreadIdString:)",
                                             "Thread", "tt://header"));
    // Also fits the argument pattern registered just before it, so its win below can't come from
    // being registered first.
    ASSERT_TRUE(map.fromSharedViewController(&ownerA, "tt://thread/new", "NewThread"));
    ASSERT_TRUE(map.fromModalViewController(&ownerA, "tt://compose/(initWithName:)", "Compose"));
    ASSERT_TRUE(map.fromSharedViewController(&ownerA, "*", "Web"));

    // One row per rule. Query and fragment are cut from the argument, the scheme ignores case, and
    // an empty argument still matches. "a%2520b" becomes "a%20b"; a second decoding would give "a
    // b".
    const struct
    {
        QString url;
        QString className;
        QString initializer;
        QString argument;
    } cases[] = {
        {"tt://thread/42", "Thread", "initWithThreadIdString:", "42"},
        {"tt://thread/42?x=1#top", "Thread", "initWithThreadIdString:", "42"},
        // Literal patterns win over patterns with an argument.
        {"tt://thread/new", "NewThread", "", ""},
        // The argument is decoded exactly once.
        {"tt://compose/a%2520b", "Compose", "initWithName:", "a%20b"},
        {"tt://thread/", "Thread", "initWithThreadIdString:", ""},
        {"TT://thread/7", "Thread", "initWithThreadIdString:", "7"},
        // Everything else of another scheme reaches the catch-all with the whole URL.
        {"http://example.com/helptopics", "Web", "", "http://example.com/helptopics"},
        {"https://example.com/a/b?c=d", "Web", "", "https://example.com/a/b?c=d"},
    };
    for (const auto &c : cases) {
        const auto match = map.match(c.url);
        ASSERT_TRUE(match.has_value()) << c.url.toStdString();
        EXPECT_EQ(match->className, c.className) << c.url.toStdString();
        EXPECT_EQ(match->initializer, c.initializer) << c.url.toStdString();
        EXPECT_EQ(match->argument, c.argument) << c.url.toStdString();
    }
    EXPECT_EQ(map.match("tt://thread/3")->parentURL, "tt://header");
    // No literal pattern is registered here, so "new" is simply the argument.
    EXPECT_EQ(map.match("tt://compose/new")->mode, URLMap::Mode::Modal);
    EXPECT_TRUE(map.match("mailto:x@example.com")->isCatchAll);
    // A URL of the map's own scheme that no pattern takes is not a web page: nothing matches.
    EXPECT_FALSE(map.match("tt://thread/1/2").has_value());
    EXPECT_FALSE(map.match("tt://settings").has_value());
    // The upper-case scheme still counts as the map's own, so the URL doesn't slip through to the
    // catch-all.
    EXPECT_FALSE(map.match("TT://Settings").has_value());
    EXPECT_FALSE(map.match("no scheme at all").has_value());
}

TEST_F(URLMapTest, RefusesMalformedPatterns)
{
    EXPECT_FALSE(map.fromSharedViewController(&ownerA, "header", "Header"));
    EXPECT_FALSE(map.fromSharedViewController(&ownerA, "tt://(initWithX:)/tail", "X"));
    EXPECT_FALSE(map.fromSharedViewController(&ownerA, "tt://x?y=1", "X"));
    EXPECT_FALSE(map.fromSharedViewController(&ownerA, "tt://x", ""));
    // The empty operation is what gets refused; a null third argument is accepted together with a
    // callable in the threaded test.
    EXPECT_FALSE(map.fromObjectOperation(&ownerA, "tt://op", nullptr, {}));
    EXPECT_TRUE(map.patterns().isEmpty());
}

TEST_F(URLMapTest, RegistrationsAreCountedPerOwner)
{
    const QString vicina = "tt://settings/vicina";
    map.fromSharedViewController(&ownerA, vicina, "Vicina");
    map.fromSharedViewController(&ownerA, vicina, "Vicina");
    map.fromSharedViewController(&ownerB, vicina, "Vicina");
    // Counts distinct owners, not holds: three registrations by two owners give 2.
    EXPECT_EQ(map.ownerCount(vicina), 2);

    // An owner that never mapped the pattern cannot remove it.
    const int stranger = 0;
    EXPECT_FALSE(map.removeURL(&stranger, vicina));
    // Owner A holds it twice: one removal leaves it mapped.
    EXPECT_TRUE(map.removeURL(&ownerA, vicina));
    EXPECT_TRUE(map.isMapped(vicina));
    EXPECT_TRUE(map.removeURL(&ownerA, vicina));
    EXPECT_TRUE(map.isMapped(vicina));
    EXPECT_TRUE(map.match(vicina).has_value());
    // Owner A's two holds are used up, so a third removal fails even though B keeps the pattern
    // mapped.
    EXPECT_FALSE(map.removeURL(&ownerA, vicina));
    EXPECT_TRUE(map.removeURL(&ownerB, vicina));
    EXPECT_FALSE(map.isMapped(vicina));
    EXPECT_FALSE(map.match(vicina).has_value());
}

TEST_F(URLMapTest, RemoveAllURLsDropsOnlyTheOwnersHolds)
{
    map.fromSharedViewController(&ownerA, "tt://a", "A");
    map.fromSharedViewController(&ownerA, "tt://shared", "S");
    map.fromSharedViewController(&ownerB, "tt://shared", "S");
    map.removeAllURLs(&ownerA);
    EXPECT_EQ(map.patterns(), QStringList{"tt://shared"});
    EXPECT_EQ(map.ownerCount("tt://shared"), 1);
}

TEST_F(URLMapTest, RegistrationFromManyThreadsUnderTheLock)
{
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([this, t] {
            for (int i = 0; i < 200; ++i) {
                // Held across all three calls, so each pass is one step to the other threads.
                std::lock_guard guard(map.lock());
                const QString pattern = QString("tt://chat_services/%1/connect").arg(i % 10);
                map.fromObjectOperation(&map, pattern, nullptr, [](const QVariantMap &) {});
                map.removeURL(&map, pattern);
                // Turns 1 to 4 into four distinct owner addresses. Each registers 200 times but
                // counts once.
                map.fromSharedViewController(reinterpret_cast<void *>(quintptr(t + 1)), "tt://x",
                                             "X");
            }
        }));
        threads.back()->start();
    }
    // The threads use this fixture's map, and destroying a running QThread is fatal. Waiting also
    // makes the reads below possible without the lock.
    for (auto &thread : threads)
        thread->wait();
    EXPECT_EQ(map.ownerCount("tt://x"), 4);
    EXPECT_EQ(map.patterns(), QStringList{"tt://x"});
}
