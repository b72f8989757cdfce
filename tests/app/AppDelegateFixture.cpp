#include "AppDelegateFixture.h"

#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"

namespace {

template <typename Screen>
void mapScreen(const void *owner, const QString &pattern, const ScreenRoute &route = {})
{
    registerScreen<Screen>(
        owner, pattern, [](const QString &, const QVariantMap &) { return new Screen; }, route);
}

} // namespace

void AppDelegateFixture::mapTestScreens()
{
    mapScreen<TestInboxScreen>(this, u"tt://header"_s);
    mapScreen<TestThreadScreen>(this, u"tt://thread/(initWithThreadIdString:)"_s,
                                {ScreenKind::Shared, u"tt://header"_s});
    mapScreen<TestUploaderScreen>(this, u"tt://uploadContacts"_s);
    mapScreen<TestReliabilityScreen>(this, u"tt://reliability"_s);
    mapScreen<TestSettingsScreen>(this, u"tt://settings"_s);
    mapScreen<TestWelcomeScreen>(this, u"tt://welcome"_s, {ScreenKind::Modal, {}});
    mapScreen<TestWelcomeSubScreen>(this, u"tt://welcomeSub"_s, {ScreenKind::Modal, {}});
    mapScreen<TestTermsScreen>(this, u"tt://termsAndConditions"_s, {ScreenKind::Modal, {}});
    mapScreen<TestComposeScreen>(this, u"tt://compose/(initWithName:)"_s, {ScreenKind::Modal, {}});
}

QStringList AppDelegateFixture::queuedKinds()
{
    QStringList kinds;
    for (const auto &operation : NetworkOperation::queue().operations()) {
        // The first cast that succeeds names the operation. For a SettingsUpdater the exiting flag
        // is tested before the backgrounding one, so an operation with both set reads
        // "SettingsUpdater:exiting".
        if (std::dynamic_pointer_cast<Retriever>(operation))
            kinds << u"Retriever"_s;
        else if (std::dynamic_pointer_cast<Sender>(operation))
            kinds << u"Sender"_s;
        else if (std::dynamic_pointer_cast<MessageDeleter>(operation))
            kinds << u"MessageDeleter"_s;
        else if (std::dynamic_pointer_cast<DataLogger>(operation))
            kinds << u"DataLogger"_s;
        else if (auto updater = std::dynamic_pointer_cast<SettingsUpdater>(operation))
            kinds << (updater->applicationExiting()         ? u"SettingsUpdater:exiting"_s
                      : updater->applicationBackgrounding() ? u"SettingsUpdater:background"_s
                                                            : u"SettingsUpdater"_s);
        else
            kinds << u"other"_s;
    }
    return kinds;
}

QString AppDelegateFixture::topClass() const
{
    ViewController *top = Navigator::sharedInstance().topViewController();
    // The meta-object gives the runtime class, which is why the test screens carry Q_OBJECT;
    // without it the name of a base class would appear.
    return top ? QString::fromLatin1(top->metaObject()->className()) : QString();
}

KolvoController *AppDelegateFixture::presentModal(const QString &url)
{
    Navigator::sharedInstance().openURL(url);
    // The events are drained before the delegate is asked, so a presentation that finishes through
    // posted events is complete. The result is null when no modal screen came up.
    drainEvents();
    return delegate->currentModalKolvoController();
}

#include "moc_AppDelegateFixture.cpp"
