#pragma once

#include "HeaderItem.h"

#include <QList>
#include <QString>

class SqliteConnection;
struct StoreError;

// Helpers shared by the inbox model's two source files.
namespace HeaderDataSourceSupport {

void report(const StoreError &error);
void reportOpenFailure(const SqliteConnection &connection);
// Newest first, as HeaderItem::isNewerThan orders.
void sortNewestFirst(QList<HeaderItemPtr> &items);
// The index of the thread's row, or -1.
int indexOfThread(const QList<HeaderItemPtr> &items, int threadId);

} // namespace HeaderDataSourceSupport
