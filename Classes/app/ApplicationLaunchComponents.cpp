#include "ApplicationLaunchComponents.h"

#include "Classes/conversations/MessageLinkParser.h"
#include "Classes/shell/location/QZLocationMgr.h"
#include "Classes/shell/sync/SettingsInitializer.h"

void ApplicationLaunchComponents::trackLocation(bool shareMyLocation)
{
    QZLocationMgr::sharedInstance().trackLocation(shareMyLocation);
}

void ApplicationLaunchComponents::installLinkDetection()
{
    MessageLinkParser::install();
}

void ApplicationLaunchComponents::queueSettingsInitializer()
{
    SettingsInitializer::settingsInitializer()->addToQueue();
}
