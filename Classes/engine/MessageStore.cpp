#include "MessageStore.h"

#include "Classes/shell/Database.h"
#include "Classes/shell/KolvoAdditions.h"
#include "Classes/shell/SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>

namespace MessageStore {

QString otherNumberForm(const QString &destination)
{
    if (destination.startsWith(u'+'))
        return KolvoAdditions::digitsOnly(destination);
    return u'+' + destination;
}

QString threadIdentityString(QList<qint64> recipientIds)
{
    std::sort(recipientIds.begin(), recipientIds.end());
    QStringList parts;
    parts.reserve(recipientIds.size());
    for (const qint64 id : recipientIds)
        parts.append(QString::number(id));
    return parts.join(u',');
}

int findOrCreateThread(sqlite3 *db, const QList<qint64> &recipientIds, qint64 *threadId)
{
    *threadId = 0;
    const QString identity = threadIdentityString(recipientIds);

    SqliteStatement select(db, QString::fromLatin1(kSelectThreadSql));
    if (!select.isValid())
        return select.prepareResult();
    select.bind(1, identity);
    int result = select.step();
    if (result == SQLITE_ROW) {
        *threadId = select.columnInt64(0);
        return SQLITE_OK;
    }
    if (result != SQLITE_DONE)
        return result;

    SqliteStatement insertThread(db, QString::fromLatin1(kInsertThreadSql));
    if (!insertThread.isValid())
        return insertThread.prepareResult();
    insertThread.bind(1, identity);
    result = insertThread.step();
    if (result != SQLITE_DONE)
        return result;
    const qint64 newThreadId = sqlite3_last_insert_rowid(db);

    QList<qint64> sortedIds = recipientIds;
    std::sort(sortedIds.begin(), sortedIds.end());
    SqliteStatement insertMember(db, QString::fromLatin1(kInsertThreadRecipientSql));
    if (!insertMember.isValid())
        return insertMember.prepareResult();
    for (const qint64 recipientId : sortedIds) {
        insertMember.bind(1, newThreadId);
        insertMember.bind(2, recipientId);
        result = insertMember.step();
        insertMember.reset();
        if (result != SQLITE_DONE)
            return result;
    }
    *threadId = newThreadId;
    return SQLITE_OK;
}

std::unique_lock<std::recursive_mutex> writeLock()
{
    return std::unique_lock(Database::sharedInstance().lock());
}

} // namespace MessageStore
