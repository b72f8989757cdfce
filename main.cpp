/*
 * Starts the desktop application: it reads the command line, makes sure one instance runs, sets up
 * TLS trust and the push service, then builds and launches the delegate and enters the event loop.
 * A link from the command line goes either to the instance already running or, after the launch,
 * to this process's delegate. The main objects live on the stack of main(), so they last as long
 * as the event loop.
 */
#include "Classes/app/AppDelegate.h"
#include "Classes/app/ApplicationHooks.h"
#include "Classes/app/ApplicationLaunchComponents.h"
#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Device.h"
#include "platform/net/TlsConfiguration.h"
#include "platform/services/WebSocketPushService.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"
#include "platform/ui/app/SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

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
    // For --help or an unknown option this prints a text and ends the process, so nothing below
    // runs.
    parser.process(app);

    // One running instance: a second start hands its link to the first and exits.
    const QString link = parser.positionalArguments().value(0);
    SingleInstance instance;
    if (instance.start(link) == SingleInstance::Role::HandedOver)
        return 0;

    // Before any connection: the authorities named by the configuration are trusted by every one
    // (requests, the push channel, pictures, web pages); a bad file leaves the system's roots.
    trustAuthoritiesFromFile(Configuration::caCertificatesFile());

    bindApplicationHooks();
    // Declared before the delegate, which is given a pointer to it: locals are destroyed in
    // reverse order, so the service outlives the delegate.
    WebSocketPushService pushService(
        {.url = WebSocketPushService::urlForServer(Configuration::pushServer(),
                                                   Settings::sharedInstance().useSsl()),
         .additionalCaCertificates = {},
         .deviceId = Device::current().uniqueIdentifier()});
    AppDelegate delegate(&pushService, std::make_shared<ApplicationLaunchComponents>());
    ApplicationWindow &window = Application::sharedInstance().window();
    delegate.didFinishLaunchingWithOptions();
    delegate.attachToApplication(&app, &window);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &ApplicationWindow::bringToFront);
    // The delegate is also the context object, so the connection ends with it and the captured
    // reference is not used afterwards.
    QObject::connect(
        &instance, &SingleInstance::linkReceived, &delegate,
        [&delegate](const QString &received) { delegate.handleOpenURL(QUrl(received)); });
    // Waits until the delegate is launched and attached; links from later starts reach the same
    // handler.
    if (!link.isEmpty())
        delegate.handleOpenURL(QUrl(link));

    // The timer fires inside the event loop, so exec() returns normally after about 1.5 seconds.
    if (parser.isSet(smoke))
        QTimer::singleShot(1500, &app, &QApplication::quit);
    return app.exec();
}
