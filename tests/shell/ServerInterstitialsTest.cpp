/*
 * Checks how the ad manager copies the server's interstitial names into the lists kept in the
 * settings. The server's text is read when the manager is created and again at each settings
 * refresh, then split into names that replace the old list. A text is taken once: repeating it
 * does not refill a list that has been emptied, but a changed text is taken again. The header and
 * feature lists have separate keys, and a text for one leaves the other alone.
 */
#include "AdFixture.h"

#include "Classes/shell/ads/ServerInterstitials.h"

#include <optional>
#include <vector>

namespace {

// One row: a starting list, the server texts of successive refreshes and the list expected at the
// end.
struct ServerListCase
{
    const char *name;
    // The settings' list the server-initialised entry is "header_interstitials" or
    // "feature_interstitials".
    bool launcher;
    // The list stored before the server's settings arrive.
    QVariantList before;
    // One settings refresh each: the server's text, or none for a reply without the entry.
    std::vector<std::optional<QString>> serverTexts;
    // The user touches every shown picture between two refreshes (the list empties).
    bool consumedBetween;
    QVariantList after;
};

class ServerInterstitialsTest : public AdFixture,
                                public ::testing::WithParamInterface<ServerListCase>
{
protected:
    static QVariantList list(bool launcher)
    {
        Settings &settings = Settings::sharedInstance();
        return launcher ? settings.featureInterstitials() : settings.headerInterstitials();
    }
    static void setList(bool launcher, const QVariantList &names)
    {
        Settings &settings = Settings::sharedInstance();
        launcher ? settings.setFeatureInterstitials(names) : settings.setHeaderInterstitials(names);
    }
};

TEST_P(ServerInterstitialsTest, TheManagerTakesTheServersListOncePerText)
{
    const ServerListCase &c = GetParam();
    // Not the first run's lists: only what the case stores.
    setList(!c.launcher, {});
    // Both lists are set before the manager exists, because creating it already reads the stored
    // server texts.
    setList(c.launcher, c.before);
    manager();
    const QString key =
        c.launcher ? ServerInterstitials::kFeatureKey : ServerInterstitials::kHeaderKey;
    for (size_t i = 0; i < c.serverTexts.size(); ++i) {
        // Skipped in the first round, so that the row's starting list is still there when the
        // first refresh arrives.
        if (i > 0 && c.consumedBetween)
            setList(c.launcher, {});
        // Starts from what is already stored, so a round without a text adds no entry and leaves
        // the other settings as they were.
        QVariantMap stored = Settings::sharedInstance().initializedSettings();
        if (c.serverTexts[i])
            stored.insert(key, *c.serverTexts[i]);
        Settings::sharedInstance().setInitializedSettings(stored);
        NotificationCenter::defaultCenter().post(u"settings_initializer_refresh"_s);
        // The refresh must be handled before the next round changes the list or the stored text.
        drainPosts();
    }
    EXPECT_EQ(list(c.launcher), c.after);
    // The other host's list is not touched.
    EXPECT_EQ(list(!c.launcher), QVariantList());
}

// The text " header-1 , ,header-2," splits into four pieces; trimming leaves two names and two
// empty pieces, which are dropped. An empty text, like a missing entry, keeps the old list and
// does not clear it.
INSTANTIATE_TEST_SUITE_P(
    Lists, ServerInterstitialsTest,
    ::testing::Values(
        ServerListCase{"InboxTakesTheList",
                       false,
                       {},
                       {u"header-1,header-2"_s},
                       false,
                       {u"header-1"_s, u"header-2"_s}},
        ServerListCase{"LauncherTakesTheList", true, {}, {u"feature-1"_s}, false, {u"feature-1"_s}},
        ServerListCase{"BlanksAndSpacesAreNoNames",
                       false,
                       {},
                       {u" header-1 , ,header-2,"_s},
                       false,
                       {u"header-1"_s, u"header-2"_s}},
        ServerListCase{"ANewListReplacesTheOldOne",
                       false,
                       {u"old"_s},
                       {u"header-1"_s},
                       false,
                       {u"header-1"_s}},
        ServerListCase{
            "NoEntryKeepsTheList", false, {u"header-1"_s}, {std::nullopt}, false, {u"header-1"_s}},
        ServerListCase{
            "AnEmptyEntryKeepsTheList", false, {u"header-1"_s}, {u""_s}, false, {u"header-1"_s}},
        ServerListCase{"TheSameTextAgainBringsNothingBack",
                       false,
                       {},
                       {u"header-1"_s, u"header-1"_s},
                       true,
                       {}},
        ServerListCase{"AChangedTextIsTakenAgain",
                       false,
                       {},
                       {u"header-1"_s, u"header-2"_s},
                       true,
                       {u"header-2"_s}}),
    [](const auto &info) { return std::string(info.param.name); });

// A launch finds the lists an earlier settings load stored, before any refresh.
TEST_F(AdFixture, TheManagersCreationTakesTheStoredServerLists)
{
    Settings::sharedInstance().setInitializedSettings(
        {{ServerInterstitials::kHeaderKey, u"header-1"_s}});
    // Emptied after the server's text is stored. The check below shows that storing alone copies
    // nothing, so the name found at the end comes from the manager's creation.
    Settings::sharedInstance().setHeaderInterstitials({});
    EXPECT_TRUE(Settings::sharedInstance().headerInterstitials().isEmpty());
    manager();
    EXPECT_EQ(Settings::sharedInstance().headerInterstitials(), QVariantList{u"header-1"_s});
}

} // namespace
