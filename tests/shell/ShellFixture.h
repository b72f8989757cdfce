#pragma once

#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/settings/SettingsOperationHooks.h"
#include "Classes/shell/store/Database.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "Classes/shell/welcome/WelcomeHooks.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TempEnvironment.h"

using namespace Qt::StringLiterals;

// Fresh settings, database path and request defaults over the test's own folders. The install
// is not a first run unless a test asks for one, so that stored values are the test's own.
class ShellFixture : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
        Reachability::setNetworkStatus(Reachability::ReachableViaWiFi);
        Settings::resetSharedInstanceForTesting();
        SettingsOperationHooks::setShared(nullptr);
        WelcomeHooks::setShared(nullptr);
        ApiRequest::resetClassDefaults();
        Database::resetSharedInstanceForTesting();
    }

    void TearDown() override
    {
        SettingsOperationHooks::setShared(nullptr);
        WelcomeHooks::setShared(nullptr);
        Settings::resetSharedInstanceForTesting();
        Reachability::resetNetworkStatus();
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
        TempEnvironment::TearDown();
    }

    // Marks the installation as launched before, so that no first-run value is written.
    static void markLaunchedBefore()
    {
        UserDefaults::standardUserDefaults().setInteger(u"run_count"_s, 1);
    }
};
