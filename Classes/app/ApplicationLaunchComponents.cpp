/*
 * Forwards the launch steps to the shared objects that do the work; the inbox calls all go to the
 * one HeaderDataSource. The calls that take a ViewController first cast it to the concrete screen
 * they need, so the launch can pass a screen without knowing its class, and a null or differently
 * typed one is never dereferenced.
 */
#include "ApplicationLaunchComponents.h"

#include "Classes/shell/ads/QzAdManager.h"

#include "Classes/account/developer/PushNotificationReliabilityController.h"
#include "Classes/compose/contacts/ContactUploaderNewController.h"
#include "Classes/conversations/MessageLinkParser.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/shell/location/QZLocationMgr.h"
#include "Classes/shell/sync/SettingsInitializer.h"
#include "Classes/shell/welcome/TermsAndConditionsController.h"
#include "Classes/shell/welcome/WelcomeViewController.h"

void ApplicationLaunchComponents::restoreInbox(bool deleteAfterRestore)
{
    HeaderDataSource::sharedInstance().restoreWithDeleteAfterRestore(deleteAfterRestore);
}

void ApplicationLaunchComponents::loadInboxFromDb()
{
    HeaderDataSource::sharedInstance().loadFromDb();
}

int ApplicationLaunchComponents::inboxUnfilteredCount() const
{
    return HeaderDataSource::sharedInstance().unfilteredCount();
}

void ApplicationLaunchComponents::saveInbox()
{
    HeaderDataSource::sharedInstance().save();
}

void ApplicationLaunchComponents::createAdManager()
{
    // Called for its side effect: the first sharedInstance() makes the manager. Until then
    // QzAdManager::exists() is false and ApplicationLocationHooks passes no positions on.
    QzAdManager::sharedInstance();
}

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

ScreenClasses ApplicationLaunchComponents::screenClasses() const
{
    return applicationScreenClasses();
}

// The uploader is also the connection's context object, so the connection ends with the screen and
// done cannot run after it. It runs on each uploadConfirmed emission; for a screen of another
// class it is discarded without being called.
void ApplicationLaunchComponents::whenContactUploaderDone(ViewController *screen,
                                                          std::function<void()> done)
{
    if (auto *uploader = qobject_cast<ContactUploaderNewController *>(screen))
        QObject::connect(uploader, &ContactUploaderNewController::uploadConfirmed, uploader,
                         std::move(done));
}

void ApplicationLaunchComponents::welcomeDidGetAuthToken(ViewController *welcome,
                                                         const QString &authToken,
                                                         const QString &publicToken)
{
    if (auto *screen = qobject_cast<WelcomeViewController *>(welcome))
        screen->didGetAuthToken(authToken, publicToken);
}

bool ApplicationLaunchComponents::termsAccepted(ViewController *terms) const
{
    auto *screen = qobject_cast<TermsAndConditionsController *>(terms);
    // Only a terms screen that reports no acceptance gives false; null or a screen of another
    // class counts as accepted.
    return screen ? screen->accepted() : true;
}

void ApplicationLaunchComponents::pushReliabilityProcessMessage(ViewController *screen,
                                                                const QVariantMap &payload)
{
    if (auto *counter = qobject_cast<PushNotificationReliabilityController *>(screen))
        counter->processMessage(payload);
}
