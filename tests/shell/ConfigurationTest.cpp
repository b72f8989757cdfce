/*
 * Checks that the environment variable replaces the built-in production server, also inside the
 * Facebook proxy address, and that the built-in value returns once it is unset.
 */
#include "Classes/shell/settings/Configuration.h"
#include "tests/support/TempEnvironment.h"

TEST(ConfigurationTest, EnvironmentOverridesTheBuiltInValue)
{
    const QString builtIn = Configuration::productionServer();
    EXPECT_FALSE(builtIn.isEmpty());
    qputenv("KOLVO_PRODUCTION_SERVER", "127.0.0.1:8080");
    EXPECT_EQ(Configuration::productionServer(), QStringLiteral("127.0.0.1:8080"));
    EXPECT_TRUE(Configuration::facebookProxyUrl().contains(QStringLiteral("127.0.0.1:8080")));
    qunsetenv("KOLVO_PRODUCTION_SERVER");
    EXPECT_EQ(Configuration::productionServer(), builtIn);
}
