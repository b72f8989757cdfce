#include "ApplicationURLMap.h"

#include "Classes/account/profile/ChangeDateOfBirthController.h"
#include "Classes/account/profile/ChangeEmailController.h"
#include "Classes/account/profile/ChangeGenderController.h"
#include "Classes/account/profile/ChangeNameController.h"
#include "Classes/account/profile/ChangeZipcodeController.h"
#include "Classes/compose/ComposeController2.h"
#include "Classes/conversations/BubbleController.h"
#include "Classes/conversations/screens/FeatureViewController.h"
#include "Classes/conversations/screens/HeaderControllerExt.h"
#include "Classes/conversations/screens/MessageViewController.h"
#include "Classes/shell/screens/WebController.h"
#include "Classes/shell/welcome/TermsAndConditionsController.h"
#include "Classes/shell/welcome/WelcomeViewController.h"
#include "platform/ui/navigation/ScreenRegistration.h"

void mapApplicationScreens(const void *owner)
{
    registerScreen<WelcomeViewController>(
        owner, QStringLiteral("tt://welcome"),
        [](const QString &, const QVariantMap &) { return new WelcomeViewController(); },
        {ScreenKind::Modal, {}});
    registerScreen<TermsAndConditionsController>(
        owner, QStringLiteral("tt://termsAndConditions"),
        [](const QString &, const QVariantMap &) { return new TermsAndConditionsController(); },
        {ScreenKind::Modal, {}});
    registerScreen<BubbleController>(owner, QStringLiteral("tt://thread/(initWithThreadIdString:)"),
                                     [](const QString &threadId, const QVariantMap &) {
                                         return BubbleController::initWithThreadIdString(threadId);
                                     },
                                     {ScreenKind::Shared, QStringLiteral("tt://header")});
    // The inbox, the root of the navigation stack.
    registerScreen<HeaderControllerExt>(
        owner, QStringLiteral("tt://header"),
        [](const QString &, const QVariantMap &) { return new HeaderControllerExt(); });
    registerScreen<FeatureViewController>(
        owner, QStringLiteral("tt://features"),
        [](const QString &, const QVariantMap &) { return new FeatureViewController(); });
    registerScreen<MessageViewController>(
        owner, QStringLiteral("tt://message/(initWithName:)"),
        [](const QString &name, const QVariantMap &) { return new MessageViewController(name); });
    registerScreen<ComposeController2>(owner, QStringLiteral("tt://compose/(initWithName:)"),
                                       &ComposeController2::initWithName, {ScreenKind::Modal, {}});
    // Any URL no other pattern takes is shown as a web page (http and https only).
    registerScreen<WebController>(owner, QStringLiteral("*"), &WebController::withURL);

    // The profile editors: the sign-up and profile tables map their patterns by class name
    // while they live.
    registerScreenClass<ChangeNameController>(
        {}, [](const QString &, const QVariantMap &) { return new ChangeNameController(); });
    registerScreenClass<ChangeEmailController>(
        {}, [](const QString &, const QVariantMap &) { return new ChangeEmailController(); });
    registerScreenClass<ChangeDateOfBirthController>(
        {}, [](const QString &, const QVariantMap &) { return new ChangeDateOfBirthController(); });
    registerScreenClass<ChangeGenderController>(
        {}, [](const QString &, const QVariantMap &) { return new ChangeGenderController(); });
    registerScreenClass<ChangeZipcodeController>(
        {}, [](const QString &, const QVariantMap &) { return new ChangeZipcodeController(); });
}
