#include "ApplicationURLMap.h"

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
    // Any URL no other pattern takes is shown as a web page (http and https only).
    registerScreen<WebController>(owner, QStringLiteral("*"), &WebController::withURL);
}
