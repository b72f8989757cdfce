#pragma once

struct sqlite3;
class SqliteConnection;

// "BEGIN TRANSACTION" on construction; rolled back in the destructor unless commit() succeeded.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(sqlite3 *db);
    explicit SqliteTransaction(const SqliteConnection &connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    // The result of "BEGIN TRANSACTION".
    int beginResult() const { return m_beginResult; }
    // True while begun and neither committed nor rolled back.
    bool isActive() const { return m_active; }

    // "COMMIT"; a failed commit leaves the transaction active, so the destructor rolls it back.
    int commit();
    int rollback();

private:
    sqlite3 *m_db = nullptr;
    int m_beginResult = 0;
    bool m_active = false;
};
