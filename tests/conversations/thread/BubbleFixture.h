#pragma once

#include "Classes/conversations/Emotifier.h"
#include "Classes/conversations/MessageLinkParser.h"
#include "Classes/conversations/thread/BubbleCell.h"
#include "Classes/conversations/thread/BubbleMarkup.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "platform/foundation/Bundle.h"
#include "tests/shell/ScreenFixture.h"

// Bubble rows over the real bundle (its themes, bubble and badge pictures) with the application's
// style sheet, link detection and emoticons, in the window's top screen.
class BubbleFixture : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        markLaunchedBefore();
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
        selectTheme(u"default"_s);
        GlobalStyleSheet::install();
        MessageLinkParser::install();
        Emotifier::sharedInstance().resetEmoticons();
        BubbleHeightCache::resetForTesting();
        BubbleMarkup::setSearchText({});
    }

    void TearDown() override
    {
        BubbleMarkup::setSearchText({});
        BubbleHeightCache::resetForTesting();
        ScreenFixture::TearDown();
        Emotifier::sharedInstance().resetEmoticons();
    }

    static BubbleItemPtr bubble(const QString &text, bool inbound, int status = 2,
                                bool systemMsg = false, int clientMessageId = 1)
    {
        BubbleMessage message;
        message.text = text;
        message.inbound = inbound || systemMsg;
        message.systemMsg = systemMsg;
        message.status = status;
        message.clientMessageId = clientMessageId;
        return BubbleItem::bubbleItemWithMessage(message);
    }

    // A plain screen on top of the window, its view ready to hold cells.
    ViewController *topScreen()
    {
        ApplicationWindow &window = shownWindow();
        auto *screen = new ViewController;
        window.setRootViewController(new NavigationController(screen));
        EXPECT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
        return screen;
    }
};
