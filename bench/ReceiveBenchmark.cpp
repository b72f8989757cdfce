// Times one receive pass of 1,000 new messages against the same rows written with raw prepared
// statements, committed one by one and in one transaction. Not run by the tests:
//   cmake --build build --target kolvo_bench && build/kolvo_bench
#include "Classes/engine/Retriever.h"
#include "Classes/shell/Database.h"
#include "Classes/shell/Settings.h"
#include "Classes/shell/SqliteConnection.h"
#include "Classes/shell/SqliteStatement.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMessages = 1000;
const QString kOwnNumber = u"+15550001111"_s;

QVariantMap replyRoot()
{
    QVariantList messages;
    for (int i = 0; i < kMessages; ++i) {
        const QVariantMap receiver{{u"destination"_s, kOwnNumber},
                                   {u"destination_service_id"_s, u"0"_s},
                                   {u"status"_s, u"unknown"_s},
                                   {u"server_message_id"_s, QString::number(4294967296LL + i)}};
        messages.append(
            QVariantMap{{u"source"_s, u"+1555%1"_s.arg(200 + i % 50, 7, 10, QChar(u'0'))},
                        {u"source_service_id"_s, u"0"_s},
                        {u"cannot_call"_s, u"0"_s},
                        {u"system"_s, u"false"_s},
                        {u"is_new"_s, u"True"_s},
                        {u"time_stamp"_s, u"2011-03-04 17:22:05.123"_s},
                        {u"text"_s, QVariantMap{{u"#text"_s, u"Benchmark message %1"_s.arg(i)}}},
                        {u"receiver"_s, receiver}});
    }
    return {{u"message"_s, messages}};
}

void freshStore()
{
    Database::resetSharedInstanceForTesting();
    Database::sharedInstance().createIfNecessaryWithForce(true);
}

qint64 rawInserts(bool oneTransaction)
{
    freshStore();
    SqliteConnection connection = SqliteConnection::open();
    connection.exec(u"INSERT INTO threads (recipient_ids) VALUES ('1')"_s);
    QElapsedTimer timer;
    timer.start();
    if (oneTransaction)
        connection.exec(u"BEGIN TRANSACTION"_s);
    SqliteStatement insert(connection,
                           u"INSERT INTO messages (server_message_id, thread_id, time_stamp, "
                           "text, is_inbound) VALUES (?,?,?,?,?)"_s);
    for (int i = 0; i < kMessages; ++i) {
        insert.reset();
        insert.bind(1, qint64(4294967296LL + i));
        insert.bind(2, 1);
        insert.bind(3, u"2011-03-04 17:22:05.123"_s);
        insert.bind(4, u"Benchmark message %1"_s.arg(i));
        insert.bind(5, 1);
        insert.step();
    }
    if (oneTransaction)
        connection.exec(u"COMMIT TRANSACTION"_s);
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString documents = QDir(dir.path()).filePath(u"Documents"_s);
    QDir().mkpath(documents);
    qputenv("KOLVO_DOCUMENTS_DIR", documents.toUtf8());
    qputenv("KOLVO_DATA_DIR", dir.path().toUtf8());
    UserDefaults::setStandardStoragePath(QDir(dir.path()).filePath(u"UserDefaults.cbor"_s));
    Bundle::resetForTesting();
    Settings::resetSharedInstanceForTesting();
    Settings::sharedInstance().setTeravoxPhoneNumber(kOwnNumber);

    const QVariantMap root = replyRoot();
    freshStore();
    auto retriever = Retriever::retriever();
    QElapsedTimer timer;
    timer.start();
    retriever->processMessages(root);
    const qint64 pass = timer.nsecsElapsed();
    const int stored = retriever->numInboundProcessed();

    const qint64 oneByOne = rawInserts(false);
    const qint64 together = rawInserts(true);

    QTextStream out(stdout);
    auto ms = [](qint64 ns) {
        return QString::number(ns / 1e6, 'f', 1);
    };
    out << "messages: " << kMessages << " (receive pass stored " << stored << ")\n";
    out << "receive pass:               " << ms(pass) << " ms\n";
    out << "raw inserts, one commit each: " << ms(oneByOne) << " ms\n";
    out << "raw inserts, one transaction: " << ms(together) << " ms\n";
    out << "pass / one-by-one: " << QString::number(double(pass) / oneByOne, 'f', 2) << "\n";
    out << "pass / one transaction: " << QString::number(double(pass) / together, 'f', 2) << "\n";
    return stored == kMessages ? 0 : 1;
}
