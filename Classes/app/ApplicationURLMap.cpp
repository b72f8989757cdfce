#include "ApplicationURLMap.h"

#include "Classes/account/away/AwayDurationSettingsController.h"
#include "Classes/account/away/AwaySettingsController.h"
#include "Classes/account/developer/PushNotificationReliabilityController.h"
#include "Classes/account/developer/ServerSettingsController.h"
#include "Classes/account/profile/ChangeDateOfBirthController.h"
#include "Classes/account/profile/ChangeEmailController.h"
#include "Classes/account/profile/ChangeGenderController.h"
#include "Classes/account/profile/ChangeNameController.h"
#include "Classes/account/profile/ChangeZipcodeController.h"
#include "Classes/account/settings/AboutController.h"
#include "Classes/account/settings/ChangePasswordController.h"
#include "Classes/account/settings/InternationalCoverageController.h"
#include "Classes/account/settings/LegalSettingsController.h"
#include "Classes/account/settings/LegalWebController.h"
#include "Classes/account/settings/LocalDialingCodeSettingsController.h"
#include "Classes/account/settings/SettingsController.h"
#include "Classes/account/settings/SignatureSettingsController.h"
#include "Classes/account/signup/ChangeNumberFromCountryController2.h"
#include "Classes/account/signup/ReacceptTandCController.h"
#include "Classes/account/signup/SignUpMainController2.h"
#include "Classes/account/signup/SignUpSettingsController.h"
#include "Classes/account/sounds/SoundsSettingsController.h"
#include "Classes/account/themes/SkinSettingsController.h"
#include "Classes/account/themes/ThemeSettingsController.h"
#include "Classes/compose/ComposeController2.h"
#include "Classes/compose/chatservices/AddChatServiceSettingsController.h"
#include "Classes/compose/chatservices/ChatServicesSettingsController.h"
#include "Classes/compose/chatservices/ConfigureChatServiceController.h"
#include "Classes/compose/contacts/ContactUploaderNewController.h"
#include "Classes/compose/vicina/VicinaSettingsController.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/conversations/thread/MessageViewController.h"
#include "Classes/shell/screens/WebController.h"
#include "Classes/shell/welcome/TermsAndConditionsController.h"
#include "Classes/shell/welcome/WelcomeViewController.h"
#include "Classes/store/screens/ProductDetailController.h"
#include "Classes/store/screens/ProductPhotoController.h"
#include "Classes/store/screens/StoreController.h"
#include "Classes/store/sharing/TellAFriendController.h"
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
    registerScreen<ContactUploaderNewController>(
        owner, QStringLiteral("tt://uploadContacts"),
        [](const QString &, const QVariantMap &) { return new ContactUploaderNewController(); });
    // Vicina and away mode: the application holds their patterns for the whole run (the launcher,
    // outside links and the compose screen open them); the settings menu and the compose screen
    // hold them too, by class name, while they live.
    registerScreen<VicinaSettingsController>(
        owner, QStringLiteral("tt://settings/vicina"),
        [](const QString &, const QVariantMap &) { return new VicinaSettingsController(); });
    registerScreen<AwaySettingsController>(
        owner, QStringLiteral("tt://settings/away"),
        [](const QString &, const QVariantMap &) { return new AwaySettingsController(); });
    // Mapped by the away screen while it lives.
    registerScreenClass<AwayDurationSettingsController>(
        {},
        [](const QString &, const QVariantMap &) { return new AwayDurationSettingsController(); });
    // Mapped by the settings menu while it lives.
    registerScreenClass<LocalDialingCodeSettingsController>(
        {}, [](const QString &, const QVariantMap &) {
            return new LocalDialingCodeSettingsController();
        });
    registerScreenClass<PushNotificationReliabilityController>(
        {}, [](const QString &, const QVariantMap &) {
            return new PushNotificationReliabilityController();
        });
    registerScreenClass<ServerSettingsController>(
        {}, [](const QString &, const QVariantMap &) { return new ServerSettingsController(); });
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
        [](const QString &, const QVariantMap &) { return new InternationalCoverageController(); });
    registerScreenClass<AboutController>(
        {}, [](const QString &, const QVariantMap &) { return new AboutController(); });
    // Chat services: the list for the whole run; its Add Service list and the credentials form
    // by class, mapped by the screens that open them.
    registerScreen<ChatServicesSettingsController>(
        owner, ChatServicesSettingsController::kURL,
        [](const QString &, const QVariantMap &) { return new ChatServicesSettingsController(); });
    registerScreenClass<AddChatServiceSettingsController>(
        {}, [](const QString &, const QVariantMap &) {
            return new AddChatServiceSettingsController();
        });
    registerScreenClass<ConfigureChatServiceController>(
        QStringLiteral("initWithName:"), [](const QString &name, const QVariantMap &query) {
            return new ConfigureChatServiceController(name, query);
        });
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
    // The sign-up and terms tables and the number-country choice: the welcome screen, the
    // settings menu and the sign-up table map their patterns by class name while they live.
    registerScreenClass<SignUpMainController2>(
        {}, [](const QString &, const QVariantMap &) { return new SignUpMainController2(); });
    registerScreenClass<SignUpSettingsController>(
        {}, [](const QString &, const QVariantMap &) { return new SignUpSettingsController(); });
    registerScreenClass<ReacceptTandCController>(
        {}, [](const QString &, const QVariantMap &) { return new ReacceptTandCController(); });
    registerScreenClass<ChangeNumberFromCountryController2>(
        {}, [](const QString &, const QVariantMap &) {
            return new ChangeNumberFromCountryController2();
        });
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
    // The sounds, themes and skin screens: the settings menu maps their patterns by class name.
    registerScreenClass<SoundsSettingsController>(
        {}, [](const QString &, const QVariantMap &) { return new SoundsSettingsController(); });
    registerScreenClass<ThemeSettingsController>(
        {}, [](const QString &, const QVariantMap &) { return new ThemeSettingsController(); });
    registerScreenClass<SkinSettingsController>(
        {}, [](const QString &, const QVariantMap &) { return new SkinSettingsController(); });
    registerScreen<TellAFriendController>(
        owner, QStringLiteral("tt://tellAFriend"),
        [](const QString &, const QVariantMap &) { return new TellAFriendController(); });
    // Any URL no other pattern takes is shown as a web page (http and https only).
    registerScreen<WebController>(owner, QStringLiteral("*"), &WebController::withURL);
}
