/*
 * Picks one of two screens by scanning the registered chat services, and shows an alert before
 * opening the second.
 */
#include "OnlineBuddies.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"

#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/Navigator.h"

using namespace Qt::StringLiterals;

namespace OnlineBuddies {

bool hasReadyChatService()
{
    for (const std::shared_ptr<ChatService> &service :
         ChatServiceManager::sharedInstance().chatServices()) {
        // The null test comes first because the other three calls go through the pointer. One
        // service that passes all four tests ends the scan.
        if (service && service->serviceId() != 0 && !service->isDisabled() && service->isReady())
            return true;
    }
    return false;
}

void open()
{
    Navigator &navigator = Navigator::sharedInstance();
    if (hasReadyChatService()) {
        navigator.openURL(kOnlineBuddiesURL);
        return;
    }
    // Where SendBar passes itself to receive the answer, this alert passes null: OK is its one
    // button, and nothing depends on it.
    auto *alert = new AlertView(Localizer::localizedString(u"No Chat Services Found"_s),
                                Localizer::localizedString(u"Please add a Chat Service"_s), nullptr,
                                Localizer::localizedString(u"OK"_s));
    alert->show();
    navigator.openURL(kChatServicesURL);
}

} // namespace OnlineBuddies
