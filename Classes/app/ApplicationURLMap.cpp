#include "ApplicationURLMap.h"

#include "Classes/compose/ComposeController2.h"
#include "Classes/conversations/BubbleController.h"
#include "Classes/conversations/screens/FeatureViewController.h"
#include "Classes/conversations/screens/HeaderControllerExt.h"
#include "Classes/conversations/screens/MessageViewController.h"
#include "Classes/shell/screens/WebController.h"
#include "Classes/shell/welcome/TermsAndConditionsController.h"
#include "Classes/shell/welcome/WelcomeViewController.h"
#include "Classes/store/screens/ProductDetailController.h"
#include "Classes/store/screens/ProductPhotoController.h"
#include "Classes/store/screens/StoreController.h"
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
    // The store: the whole list and one category first. The list maps its product pages, and a
    // product page its gallery, while they live.
    registerScreen<StoreController>(
        owner, QString::fromLatin1(StoreController::kStoreURL),
        [](const QString &, const QVariantMap &) { return new StoreController(); });
    registerScreen<StoreController>(owner,
                                    QString::fromLatin1(StoreController::kStoreCategoryPattern),
                                    &StoreController::initWithCategory);
    registerScreenClass<ProductDetailController>(QStringLiteral("initWithProductId:"),
                                                 &ProductDetailController::initWithProductId);
    registerScreenClass<ProductPhotoController>(QStringLiteral("initWithProductId:"),
                                                &ProductPhotoController::initWithProductId);
    // Any URL no other pattern takes is shown as a web page (http and https only).
    registerScreen<WebController>(owner, QStringLiteral("*"), &WebController::withURL);
}
