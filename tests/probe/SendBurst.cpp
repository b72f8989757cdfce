// The application as main.cpp composes it (push channel, application delegate, start-up gate,
// network queue, store and screens, offscreen), with a person who opens the conversation with one
// number and types a burst of messages into its send bar, each sent with Ctrl+Return. A test kills
// it in the middle and starts it again over the same folders: the restarted application sends what
// was left unsent.
//
//   kolvo_send_burst --number N --auth-token T --to NUMBER [--count C] [--prefix TEXT]
//
// The folders and the service come from the environment as for the application
// (KOLVO_DOCUMENTS_DIR, KOLVO_DATA_DIR, KOLVO_PRODUCTION_SERVER, KOLVO_PUSH_SERVER,
// KOLVO_CA_CERTIFICATES). The device is paired with the account N. Message i reads
// "TEXT i" (TEXT by default "Burst"). It prints "typed C" once the burst is typed and exits 0 when
// no message is left unsent and the network queue is idle; 3 when that does not happen within a
// minute, 2 for bad arguments.

#include "Classes/app/AppDelegate.h"
#include "Classes/app/ApplicationHooks.h"
#include "Classes/app/ApplicationLaunchComponents.h"
#include "Classes/conversations/SendBar.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/Recipient.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/TlsConfiguration.h"
#include "platform/services/WebSocketPushService.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/text/TextEditor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QTextStream>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Turns the event loop until `done` holds or the deadline passes.
bool turnUntil(const std::function<bool()> &done, QDeadlineTimer deadline)
{
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Outgoing messages still waiting to be sent; -1 when the store cannot be read.
int unsentCount()
{
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen())
        return -1;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection.handle(),
                           "SELECT count(*) FROM messages WHERE is_inbound = 0 AND status = 3", -1,
                           &statement, nullptr) != SQLITE_OK)
        return -1;
    const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"kolvo"_s);
    QApplication::setOrganizationName(u"kolvo"_s);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString number, authToken, to, prefix = u"Burst"_s;
    int count = 0;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString &name = args.at(i);
        const QString &value = args.at(i + 1);
        if (name == u"--number"_s)
            number = value;
        else if (name == u"--auth-token"_s)
            authToken = value;
        else if (name == u"--to"_s)
            to = value;
        else if (name == u"--count"_s)
            count = value.toInt();
        else if (name == u"--prefix"_s)
            prefix = value;
    }
    if (number.isEmpty() || authToken.isEmpty() || to.isEmpty() || count < 0 ||
        qEnvironmentVariable("KOLVO_DOCUMENTS_DIR").isEmpty() ||
        qEnvironmentVariable("KOLVO_DATA_DIR").isEmpty()) {
        err << "usage: kolvo_send_burst --number N --auth-token T --to NUMBER [--count C] "
               "[--prefix TEXT], with KOLVO_DOCUMENTS_DIR and KOLVO_DATA_DIR set\n";
        return 2;
    }

    // A device that was paired before.
    Settings &settings = Settings::sharedInstance();
    settings.setTeravoxPhoneNumber(number);
    settings.setTeravoxAuthToken(authToken);
    settings.setTAndCAccepted(true);

    // From here on as main.cpp, without the single-instance hand-over.
    trustAuthoritiesFromFile(Configuration::caCertificatesFile());
    bindApplicationHooks();
    WebSocketPushService pushService(
        {.url = WebSocketPushService::urlForServer(Configuration::pushServer(), settings.useSsl()),
         .additionalCaCertificates = {},
         .deviceId = Device::current().uniqueIdentifier()});
    AppDelegate delegate(&pushService, std::make_shared<ApplicationLaunchComponents>());
    ApplicationWindow &window = Application::sharedInstance().window();
    delegate.didFinishLaunchingWithOptions();
    delegate.attachToApplication(&app, &window);

    const QDeadlineTimer deadline(60000);
    if (!turnUntil([&] { return delegate.startupComplete(); }, deadline)) {
        err << "start-up did not complete\n";
        return 3;
    }

    if (count > 0) {
        // The person opens the conversation with the number and types the burst.
        const auto texting = ChatServiceManager::sharedInstance().chatServiceByServiceId(0);
        const auto recipient =
            Recipient::findOrCreateRecipientWithPhoneNumber(to, texting, false, nullptr);
        const int thread = Sender::findOrCreateThread({recipient}, nullptr);
        if (thread <= 0) {
            err << "no thread for " << to << "\n";
            return 3;
        }
        auto *screen = qobject_cast<BubbleController *>(
            Navigator::sharedInstance().openURL(u"tt://thread/%1"_s.arg(thread)));
        if (!screen ||
            !turnUntil([&] { return screen->isViewVisible() && screen->sendBar()->isVisible(); },
                       deadline)) {
            err << "the thread's send bar did not show\n";
            return 3;
        }
        TextEditor *editor = screen->sendBar()->textEditor();
        for (int i = 0; i < count; ++i) {
            editor->setFocus();
            QTest::keyClicks(editor, u"%1 %2"_s.arg(prefix).arg(i));
            QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
            if (!editor->text().isEmpty()) {
                err << "message " << i << " was not sent from the send bar\n";
                return 3;
            }
            QTest::qWait(15);
        }
        out << "typed " << count << Qt::endl;
    }

    // Done once everything saved has gone out and nothing more is on its way.
    const bool idle = turnUntil(
        [&] { return unsentCount() == 0 && NetworkOperation::queue().operationCount() == 0; },
        deadline);
    if (!idle) {
        err << "still unsent: " << unsentCount() << "\n";
        return 3;
    }
    out << "idle" << Qt::endl;
    return 0;
}
