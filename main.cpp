#include "platform/foundation/Device.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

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

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kolvo"));
    window.setFixedSize(Device::current().screenSize());
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Kolvo"), &window), 0, Qt::AlignCenter);
    window.show();

    if (parser.isSet(smoke))
        QTimer::singleShot(1500, &app, &QApplication::quit);
    return app.exec();
}
