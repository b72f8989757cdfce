#include "tests/shell/ScreenFixture.h"

#include "Classes/app/ApplicationURLMap.h"
#include "Classes/shell/screens/WebController.h"

class ApplicationURLMapTest : public ScreenFixture
{
};

TEST_F(ApplicationURLMapTest, UnmappedWebURLsOpenTheWebPageScreen)
{
    shownWindow();
    mapApplicationScreens(this);
    Navigator &navigator = Navigator::sharedInstance();
    EXPECT_EQ(navigator.urlMap().ownerCount(u"*"_s), 1);

    auto *page = qobject_cast<WebController *>(navigator.openURL(u"http://127.0.0.1:9/coverage"_s));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->URL(), QUrl(u"http://127.0.0.1:9/coverage"_s));

    // The owner gives the patterns back when it goes.
    navigator.urlMap().removeAllURLs(this);
    EXPECT_FALSE(navigator.urlMap().isMapped(u"*"_s));
}
