/*
 * Checks that safeArrayForKey() gives a list whatever a key holds, so callers can loop without
 * looking at the type: a missing key gives an empty list, and a lone map or string is wrapped.
 */
#include "platform/net/VariantTree.h"

#include <gtest/gtest.h>

namespace {

TEST(VariantTreeTest, SafeArrayForKeyAnswersAListInEveryCase)
{
    const QVariantMap one{{QStringLiteral("n"), QStringLiteral("1")}};
    const QVariantMap two{{QStringLiteral("n"), QStringLiteral("2")}};
    const QVariantMap tree{
        {QStringLiteral("single"), one},
        {QStringLiteral("several"), QVariantList{one, two}},
        {QStringLiteral("text"), QStringLiteral("plain")},
        {QStringLiteral("emptyList"), QVariantList()},
    };

    struct Case
    {
        QString key;
        QVariantList expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("absent"), QVariantList()},
        {QStringLiteral("single"), QVariantList{one}},
        {QStringLiteral("several"), QVariantList{one, two}},
        {QStringLiteral("text"), QVariantList{QStringLiteral("plain")}},
        {QStringLiteral("emptyList"), QVariantList()},
    };
    // QVariantList compares by content, so wrapping a list again would fail: "several" must stay
    // two items and not become one nested list.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(safeArrayForKey(tree, c.key), c.expected);
    }
}

} // namespace
