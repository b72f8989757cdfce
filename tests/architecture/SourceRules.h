#pragma once

#include <QList>
#include <QString>

// The layering rules that a reader can check in the source text alone:
// - SQLite is called ("sqlite3_…(") only by the store classes;
// - SQL text appears only in the store classes (and the social network's SDK, whose queries its
//   servers run);
// - QNetworkAccessManager is named only in platform/net, which makes the one manager per thread;
// - no std::function is kept in static storage in Classes/, and no static setter fills one: a
//   subsystem calls upward only through a hook interface bound in Classes/app. A test seam named
//   "…ForTesting" is allowed;
// - the screens that read plain values (the thread screen's classes in
//   Classes/conversations/thread, the compose screen's ComposeController2 files) neither open a
//   connection (SqliteConnection) nor call a lazy "…WithDb(nullptr)" getter, which opens one on
//   the calling thread. The thread folder's store and snapshot classes (named "…Store",
//   "…Snapshot") read the store on a worker and are exempt. No other file of the screens'
//   folders (Classes/account, Classes/compose, Classes/conversations, Classes/store; their store
//   and snapshot classes apart) calls such a getter either: a screen, its field or its model
//   would open the connection on the main thread;
// - transactions are begun, ended and marked only by SqliteTransaction: no store class writes
//   BEGIN, COMMIT, ROLLBACK or SAVEPOINT itself;
// - the error of a connection that did not open is StoreError::couldNotOpen's, never a brace
//   list built from the connection's openResult();
// - threads and pools (QThreadPool, std::thread, QtConcurrent, QThread::create) are made only in
//   platform/foundation: background work goes through its BackgroundWorker.
//
// The store classes are every class in Classes/shell/store, and the classes named "…Store" (with
// StoreStatement, the statement under them) in Classes/engine and, beside the model that uses
// them, in Classes/conversations; each lives in a file named after it. A file counts as a store
// class's only when it declares or defines that class: RetrieverStore.cpp holds Retriever's code
// and so follows the rules of every other file.
//
// Comments are not code: a comment may name what it likes. String literals are not code either:
// only the SQL rule reads them.
namespace SourceRules {

struct Violation
{
    // Relative to the scanned root, with "/" separators.
    QString file;
    int line = 0;
    // "sqlite-call", "sql-text", "network-manager", "static-function-slot", "screen-database",
    // "transaction-text", "open-error-by-hand" or "own-thread".
    QString rule;
    // The offending text.
    QString text;

    QString toString() const;
};

// The source files the rules apply to: Classes/, platform/ and main.cpp under `root`.
QStringList sourceFiles(const QString &root);

bool isStoreFile(const QString &relativePath, const QString &text);
// A file of a screen that reads plain values only (see above).
bool isPlainValueScreenFile(const QString &relativePath);
// A file of the screens' folders, where no lazy getter is left to open a connection (see above).
bool isScreenFolderFile(const QString &relativePath);

// The violations of one file's text, given its path relative to the root.
QList<Violation> violationsInFile(const QString &relativePath, const QString &text);

// Every violation under `root`.
QList<Violation> violationsUnder(const QString &root);

} // namespace SourceRules
