#include "Classes/app/ApplicationHooks.h"
#include "Classes/app/ApplicationURLMap.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"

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
    parser.process(app);

    GlobalStyleSheet::install();
    mapApplicationScreens(&app);
    bindApplicationHooks();
    ApplicationWindow &window = Application::sharedInstance().window();
    window.setWindowTitle(QStringLiteral("Kolvo"));
    window.show();

    if (parser.isSet(smoke))
        QTimer::singleShot(1500, &app, &QApplication::quit);
    return app.exec();
}
