/*
 * Tests the table that maps a plain name to a ChatService subclass. Each test registers a local
 * subclass itself, so neither depends on the other having run first. An object made from a name
 * and an entry dictionary is judged by its dynamic type; the second test also sends one through
 * save() and restore().
 */
#include "Classes/engine/ChatServiceClasses.h"
#include "Classes/engine/KolvoChatService.h"
#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

class NamedService : public ChatService
{
public:
    // Not the same text as the table name "Named", so the class name for archives and the name
    // used for registering stay distinguishable.
    static inline const QString kArchiveClassName = u"NamedServiceForTest"_s;
    using ChatService::ChatService;
    QString archiveClassName() const override { return kArchiveClassName; }
};

} // namespace

using ChatServiceClassesTest = EngineFixture;

TEST_F(ChatServiceClassesTest, OnlyPlainNamesOfTheTableWithAPlainIdMakeAService)
{
    ChatServiceClasses::registerClass<NamedService>(u"Named"_s);
    const QVariantMap entry{{u"id"_s, u"12"_s}, {u"name"_s, u"Named"_s}};
    const auto made = ChatServiceClasses::make(u"Named"_s, entry);
    ASSERT_NE(std::dynamic_pointer_cast<NamedService>(made), nullptr);
    EXPECT_EQ(made->serviceId(), 12);

    // The first rows reuse the entry accepted above, so only the name can cause the refusal; the
    // rows with "Named" have a usable name and differ in the id: trailing letter, empty, missing,
    // or 0.
    const struct
    {
        QString name;
        QVariantMap entry;
    } refused[] = {
        {u"Unknown"_s, entry},
        {u"Named/.."_s, entry},
        {u"Na med"_s, entry},
        {u""_s, entry},
        {u"Named"_s, {{u"id"_s, u"12a"_s}}},
        {u"Named"_s, {{u"id"_s, u""_s}}},
        {u"Named"_s, {}},
        // Only the registry makes the built-in service.
        {u"Named"_s, {{u"id"_s, u"0"_s}}},
        {u"Kolvo"_s, {{u"id"_s, u"0"_s}}},
    };
    for (const auto &entry : refused)
        EXPECT_EQ(ChatServiceClasses::make(entry.name, entry.entry), nullptr)
            << entry.name.toStdString();
    // A name that is not a plain word never enters the table.
    ChatServiceClasses::registerClass<NamedService>(u"../Named"_s);
    EXPECT_FALSE(ChatServiceClasses::hasClass(u"../Named"_s));
}

TEST_F(ChatServiceClassesTest, ARegisteredClassComesBackFromItsArchive)
{
    ChatServiceClasses::registerClass<NamedService>(u"Named"_s);
    auto service =
        ChatServiceClasses::make(u"Named"_s, {{u"id"_s, u"13"_s}, {u"name"_s, u"Named"_s}});
    ASSERT_NE(service, nullptr);
    service->setNumberOfSuccessfulConnections(4);
    ASSERT_TRUE(service->save());
    const auto restored = ChatService::restore(u"Named"_s);
    ASSERT_NE(std::dynamic_pointer_cast<NamedService>(restored), nullptr);
    EXPECT_EQ(restored->serviceId(), 13);
    EXPECT_EQ(restored->numberOfSuccessfulConnections(), 4);
    // The older phone-number service is in the engine's own table.
    EXPECT_TRUE(ChatServiceClasses::hasClass(u"Kolvo"_s));
    // Id 9 succeeds where the list above had "Kolvo" refused with id 0, so it is the id and not
    // the name that is turned down there.
    EXPECT_NE(std::dynamic_pointer_cast<KolvoChatService>(
                  ChatServiceClasses::make(u"Kolvo"_s, {{u"id"_s, u"9"_s}})),
              nullptr);
}
