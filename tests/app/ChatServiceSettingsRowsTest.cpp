/*
 * Checks that a chat service's section title and rows are computed from its present state: Connect
 * while it is offline, Disconnect and the user name in the title once it is ready, and Connect
 * again after a disconnect.
 */
#include "tests/engine/ChatServiceFixture.h"

#include "Classes/compose/ChatServiceSettingsRows.h"
#include "platform/ui/tables/TableButtonItem.h"

#include <gtest/gtest.h>

// The settings screens' section for a chat service, built from the service's state.
class ChatServiceSettingsRowsTest : public ChatServiceFixture
{
};

TEST_F(ChatServiceSettingsRowsTest, SettingsRowsFollowTheState)
{
    signIn();
    // Set before connect() is called; the name in this answer is what turns the title into "Chat
    // (ann)".
    reply(u"connect_to_service"_s, R"(<response status="connected" user_name="ann"/>)");
    auto chat = ChatService::chatServiceWithServiceObject(serviceObject(7, u"Chat"_s));
    // Builds the rows afresh at each call, so it can be compared again after a state change. An
    // item that is no button becomes "?" and fails the comparison instead of being passed over.
    const auto rows = [&] {
        QStringList texts;
        for (const auto &item : ChatServiceSettingsRows::items(*chat)) {
            const auto button = std::dynamic_pointer_cast<TableButtonItem>(item);
            texts << (button ? button->text() + u" -> "_s + button->URL() : u"?"_s);
        }
        return texts;
    };
    EXPECT_EQ(ChatServiceSettingsRows::sectionTitle(*chat), u"Chat"_s);
    EXPECT_EQ(rows(), (QStringList{u"Connect -> tt://chat_services/7/connect"_s,
                                   u"Remove -> tt://chat_services/7/remove"_s}));
    chat->connect();
    ASSERT_TRUE(waitUntil([&] { return chat->isReady(); }, 10000));
    EXPECT_EQ(ChatServiceSettingsRows::sectionTitle(*chat), u"Chat (ann)"_s);
    EXPECT_EQ(rows(), (QStringList{u"Disconnect -> tt://chat_services/7/disconnect"_s,
                                   u"Remove -> tt://chat_services/7/remove"_s}));
    chat->disconnect();
    // No wait here: the title has to be right as soon as disconnect() returns.
    EXPECT_EQ(ChatServiceSettingsRows::sectionTitle(*chat), u"Chat"_s);
    EXPECT_EQ(rows().first(), u"Connect -> tt://chat_services/7/connect"_s);

    // Every row opens one of the URLs that the service maps.
    for (const auto &item : ChatServiceSettingsRows::items(*chat)) {
        const auto button = std::dynamic_pointer_cast<TableButtonItem>(item);
        ASSERT_TRUE(button);
        EXPECT_TRUE(Navigator::sharedInstance().urlMap().isMapped(button->URL()))
            << button->URL().toStdString();
    }
}
