#include "Classes/app/AppDelegate.h"
#include "Classes/app/ApplicationHooks.h"
#include "platform/services/PushNotificationService.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

namespace {

// Stands in for the device's push channel until the real one is chosen here: it takes the
// registration and never answers, so the token request times out and repeats.
class SilentPushNotificationService : public PushNotificationService
{
public:
    using PushNotificationService::PushNotificationService;
    void registerForRemoteNotifications(int typeMask) override { (void)typeMask; }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kolvo"));
    QApplication::setOrganizationName(QStringLiteral("kolvo"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption smoke(QStringLiteral("smoke"),
                             QStringLiteral("Start, show the window briefly and exit."));
    parser.addOption(smoke);
    parser.addPositionalArgument(QStringLiteral("link"),
                                 QStringLiteral("An application link to open after the launch."));
    parser.process(app);

    bindApplicationHooks();
    SilentPushNotificationService pushService;
    AppDelegate delegate(&pushService);
    ApplicationWindow &window = Application::sharedInstance().window();
    window.setWindowTitle(QStringLiteral("Kolvo"));
    delegate.didFinishLaunchingWithOptions();
    delegate.attachToApplication(&app, &window);
    for (const QString &link : parser.positionalArguments())
        delegate.handleOpenURL(QUrl(link));
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        delegate.applicationDidBecomeActive();

    if (parser.isSet(smoke))
        QTimer::singleShot(1500, &app, &QApplication::quit);
    return app.exec();
}
