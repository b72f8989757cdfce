#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;
class SqliteConnection;

// One prepared statement, finalized in the destructor. Every value reaches SQL through bind();
// parameter indexes start at 1 and column indexes at 0, as in SQLite. A statement is reused by
// reset() (and clearBindings() when the next use binds fewer values).
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const QString &sql);
    SqliteStatement(const SqliteConnection &connection, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    // The result of preparing; SQLITE_OK for a usable statement.
    int prepareResult() const { return m_prepareResult; }
    sqlite3_stmt *handle() const { return m_statement; }

    // Each answers the SQLite result code.
    int bind(int index, qint64 value);
    int bind(int index, int value);
    int bind(int index, double value);
    // A null text binds NULL; an empty one binds the empty text.
    int bind(int index, const QString &value);
    // A null byte array binds NULL; an empty one binds a zero-length blob.
    int bind(int index, const QByteArray &value);
    int bind(int index, std::nullopt_t);
    int bindNull(int index);
    // Neither text nor blob is implied by a C string; say which with QString or QByteArray.
    int bind(int index, const char *value) = delete;

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    int reset();
    int clearBindings();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 columnInt64(int column) const;
    int columnInt(int column) const;
    double columnDouble(int column) const;
    // A null text for NULL.
    QString columnText(int column) const;
    // A null byte array for NULL; an empty one for a zero-length value.
    QByteArray columnBlob(int column) const;

private:
    void finalize();

    sqlite3_stmt *m_statement = nullptr;
    int m_prepareResult = 0;
};
