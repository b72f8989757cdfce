// The local service: a stand-in for the service's server on 127.0.0.1 for running the
// application and the end-to-end test without the real server.
//
//   localservice [--accounts FILE] [--account NUMBER,AUTH_TOKEN[,DEVICE_ID]]... [--port-file F]
//                [--push-port-file F] [--data-dir DIR] [--ad NETWORK=fill|nofill|delay[:MS]]...
//                [--ad-networks LIST] [--interstitials header|feature=NAMES]...
//                [--tc-stale NUMBER]...
//                [--number-from-country [NUMBER=]CODES]...
//
// --tc-stale makes the account's settings say that the terms of use changed, until it accepts
// them again; --number-from-country sets the countries offered for a new number ("US,GB"), to
// one account (NUMBER=) or to devices without an account.
//
// It serves HTTPS and WSS with a certificate for 127.0.0.1 and localhost, signed by its own
// certificate authority, which it makes once in its data folder (DIR, by default
// $XDG_DATA_HOME/kolvo/localservice) and uses again on later starts: a client trusts the service
// by trusting DIR/authority.pem (the application: KOLVO_CA_CERTIFICATES). It prints its base URL,
// its push endpoint's URL and the authority's path, one a line, then a line for each message
// between its accounts; with --port-file it writes its port there, with --push-port-file the push
// endpoint's port. What it did to the authority (made, replaced) goes to stderr.
#include "tools/localservice/LocalAuthority.h"
#include "tools/localservice/LocalPush.h"
#include "tools/localservice/LocalService.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // The service draws its ad banners' words, and text needs the fonts of a GUI application;
    // it shows no window, so it runs on the offscreen platform unless told otherwise.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    LocalService service;
    QString portFile;
    QString pushPortFile;
    QString dataDir;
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
        } else if (arg == u"--ad"_s && !value.isNull()) {
            // What one network's banner endpoint answers ("smaato=nofill").
            if (!service.setAdModeFromText(value)) {
                QTextStream(stderr) << "--ad wants NETWORK=fill|nofill|delay[:MS]\n";
                return 2;
            }
            ++i;
        } else if (arg == u"--ad-networks"_s && !value.isNull()) {
            // The "AdNetworks" text the settings give ("smaato,mobclix").
            service.setAdNetworks(value);
            ++i;
        } else if (arg == u"--interstitials"_s && !value.isNull()) {
            // The interstitial pictures the settings list for the inbox or the launcher
            // ("header=header-1,header-2").
            if (!service.setInterstitialsFromText(value)) {
                QTextStream(stderr) << "--interstitials wants header|feature=NAME[,NAME]...\n";
                return 2;
            }
            ++i;
        } else if (arg == u"--tc-stale"_s && !value.isEmpty()) {
            service.setTermsStale(value, true);
            ++i;
        } else if (arg == u"--number-from-country"_s && !value.isEmpty()) {
            const qsizetype equals = value.indexOf(u'=');
            if (equals < 0)
                service.setNumberFromCountry(QString(), value);
            else
                service.setNumberFromCountry(value.left(equals), value.mid(equals + 1));
            ++i;
        } else if (arg == u"--data-dir"_s && !value.isEmpty()) {
            dataDir = value;
            ++i;
        } else {
            QTextStream(stderr) << "unknown argument " << arg << "\n";
            return 2;
        }
    }
    if (dataDir.isEmpty())
        dataDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                      .filePath(u"kolvo/localservice"_s);
    QString error;
    const std::optional<LocalAuthority::Loaded> loaded =
        LocalAuthority::loadOrCreate(dataDir, &error);
    if (!loaded) {
        QTextStream(stderr) << "local service: " << error << "\n";
        return 1;
    }
    for (const QString &message : loaded->messages)
        QTextStream(stderr) << "local service: " << message << "\n";
    const std::optional<ServerIdentity> identity =
        LocalAuthority::serverIdentity(loaded->authority);
    if (!identity) {
        QTextStream(stderr) << "local service: cannot make the server's certificate\n";
        return 1;
    }
    // One line per message delivered between local accounts, for whoever watches the service.
    service.setMessageObserver([](const LocalService::StoredMessage &message) {
        QTextStream(stdout) << "message from " << message.source << " to " << message.destination
                            << ": " << QString(message.text).replace(u'\n', u' ') << Qt::endl;
    });
    if (!service.start(identity)) {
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
    QTextStream(stdout) << service.baseUrl() << "\n"
                        << service.push().url() << "\n"
                        << QDir(dataDir).absoluteFilePath(LocalAuthority::kCertificateFileName)
                        << Qt::endl;
    return app.exec();
}
