// The local service: a stand-in for the service's server on 127.0.0.1 for running the
// application and the end-to-end test without the real server.
//
//   localservice [--accounts FILE] [--account NUMBER,AUTH_TOKEN[,DEVICE_ID]]... [--port-file F]
//                [--push-port-file F]
//
// It prints its base URL and its push endpoint's URL; with --port-file it writes its port there,
// with --push-port-file the push endpoint's port.
#include "tools/localservice/LocalPush.h"
#include "tools/localservice/LocalService.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    LocalService service;
    QString portFile;
    QString pushPortFile;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const QString value = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (arg == u"--accounts"_s && !value.isNull()) {
            if (!service.addAccountsFromFile(value)) {
                QTextStream(stderr) << "cannot read accounts from " << value << "\n";
                return 2;
            }
            ++i;
        } else if (arg == u"--account"_s && !value.isNull()) {
            const QStringList parts = value.split(u',');
            if (parts.size() < 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty()) {
                QTextStream(stderr) << "--account wants NUMBER,AUTH_TOKEN[,DEVICE_ID]\n";
                return 2;
            }
            service.addAccount({parts.at(0), parts.at(1), parts.value(2)});
            ++i;
        } else if (arg == u"--port-file"_s && !value.isNull()) {
            portFile = value;
            ++i;
        } else if (arg == u"--push-port-file"_s && !value.isNull()) {
            pushPortFile = value;
            ++i;
        } else {
            QTextStream(stderr) << "unknown argument " << arg << "\n";
            return 2;
        }
    }
    if (!service.start()) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1\n";
        return 1;
    }
    // The push port first: a reader that sees the service's port may count on both.
    const auto writePort = [](const QString &path, int port) {
        if (path.isEmpty())
            return;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::number(port));
    };
    writePort(pushPortFile, service.push().port());
    writePort(portFile, service.port());
    QTextStream(stdout) << service.baseUrl() << "\n" << service.push().url() << Qt::endl;
    return app.exec();
}
