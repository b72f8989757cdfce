/*
 * Binds the seven screen roles to the program's controller types. Each step stores only a class
 * name, so building this value creates no screen.
 */
#include "ScreenClasses.h"

#include "Classes/account/developer/PushNotificationReliabilityController.h"
#include "Classes/compose/ComposeController2.h"
#include "Classes/compose/contacts/ContactUploaderNewController.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/shell/welcome/TermsAndConditionsController.h"
#include "Classes/shell/welcome/WelcomeViewController.h"
#include "Classes/store/screens/ProductDetailController.h"

ScreenClasses applicationScreenClasses()
{
    // Each step returns a reference to the same temporary, so the return copies the finished value
    // out before that temporary dies.
    return ScreenClasses()
        .withWelcomeScreen<WelcomeViewController>()
        .withTermsScreen<TermsAndConditionsController>()
        .withContactUploaderScreen<ContactUploaderNewController>()
        .withPushReliabilityScreen<PushNotificationReliabilityController>()
        .withThreadScreen<BubbleController>()
        .withComposeScreen<ComposeController2>()
        .withProductDetailScreen<ProductDetailController>();
}
