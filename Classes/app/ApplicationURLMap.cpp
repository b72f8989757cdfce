#include "ApplicationURLMap.h"

#include "Classes/account/settings/AboutController.h"
#include "Classes/account/settings/ChangePasswordController.h"
#include "Classes/account/settings/InternationalCoverageController.h"
#include "Classes/account/settings/LegalSettingsController.h"
#include "Classes/account/settings/LegalWebController.h"
#include "Classes/account/settings/SettingsController.h"
#include "Classes/account/settings/SignatureSettingsController.h"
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
    // The settings menu; it maps its sub-screens' patterns by class name while it lives, and
    // those classes are registered here.
    registerScreen<SettingsController>(
        owner, SettingsController::kURL,
        [](const QString &, const QVariantMap &) { return new SettingsController(); });
    registerScreenClass<SignatureSettingsController>(
        {}, [](const QString &, const QVariantMap &) { return new SignatureSettingsController(); });
    registerScreenClass<ChangePasswordController>(
        {}, [](const QString &, const QVariantMap &) { return new ChangePasswordController(); });
    registerScreenClass<LegalSettingsController>(
        {}, [](const QString &, const QVariantMap &) { return new LegalSettingsController(); });
    registerScreenClass<LegalWebController>(QStringLiteral("initWithType:"),
                                            &LegalWebController::initWithType);
    registerScreenClass<InternationalCoverageController>(
        {},
        [](const QString &, const QVariantMap &) { return new InternationalCoverageController(); });
    registerScreenClass<AboutController>(
        {}, [](const QString &, const QVariantMap &) { return new AboutController(); });
    // Any URL no other pattern takes is shown as a web page (http and https only).
    registerScreen<WebController>(owner, QStringLiteral("*"), &WebController::withURL);
}
