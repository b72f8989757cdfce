#include "SqliteStatement.h"

#include "SqliteConnection.h"

#include <sqlite3.h>

#include <utility>

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql)
{
    if (db == nullptr) {
        m_prepareResult = SQLITE_MISUSE;
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    m_prepareResult =
        sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_statement, nullptr);
    if (m_prepareResult != SQLITE_OK) {
        finalize();
    } else if (m_statement == nullptr) {
        // Only white space or comments: nothing to run is a caller's mistake, not a statement.
        m_prepareResult = SQLITE_MISUSE;
    }
}

SqliteStatement::SqliteStatement(const SqliteConnection &connection, const QString &sql)
    : SqliteStatement(connection.handle(), sql)
{}

SqliteStatement::~SqliteStatement()
{
    finalize();
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)), m_prepareResult(other.m_prepareResult)
{}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        finalize();
        m_statement = std::exchange(other.m_statement, nullptr);
        m_prepareResult = other.m_prepareResult;
    }
    return *this;
}

void SqliteStatement::finalize()
{
    sqlite3_finalize(std::exchange(m_statement, nullptr));
}

int SqliteStatement::bind(int index, qint64 value)
{
    if (m_statement == nullptr)
        return SQLITE_MISUSE;
    return sqlite3_bind_int64(m_statement, index, value);
}

int SqliteStatement::bind(int index, int value)
{
    if (m_statement == nullptr)
        return SQLITE_MISUSE;
    return sqlite3_bind_int(m_statement, index, value);
}

int SqliteStatement::bind(int index, double value)
{
    if (m_statement == nullptr)
        return SQLITE_MISUSE;
    return sqlite3_bind_double(m_statement, index, value);
}

int SqliteStatement::bind(int index, const QString &value)
{
    if (m_statement == nullptr)
        return SQLITE_MISUSE;
    if (value.isNull())
        return sqlite3_bind_null(m_statement, index);
    const QByteArray utf8 = value.toUtf8();
    return sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()),
                             SQLITE_TRANSIENT);
}

int SqliteStatement::bind(int index, const QByteArray &value)
{
    if (m_statement == nullptr)
        return SQLITE_MISUSE;
    if (value.isNull())
        return sqlite3_bind_null(m_statement, index);
    if (value.isEmpty())
        return sqlite3_bind_zeroblob(m_statement, index, 0);
    return sqlite3_bind_blob(m_statement, index, value.constData(), int(value.size()),
                             SQLITE_TRANSIENT);
}

int SqliteStatement::bind(int index, std::nullopt_t)
{
    return bindNull(index);
}

int SqliteStatement::bindNull(int index)
{
    if (m_statement == nullptr)
        return SQLITE_MISUSE;
    return sqlite3_bind_null(m_statement, index);
}

int SqliteStatement::step()
{
    if (m_statement == nullptr)
        return SQLITE_MISUSE;
    return sqlite3_step(m_statement);
}

int SqliteStatement::reset()
{
    if (m_statement == nullptr)
        return SQLITE_MISUSE;
    return sqlite3_reset(m_statement);
}

int SqliteStatement::clearBindings()
{
    if (m_statement == nullptr)
        return SQLITE_MISUSE;
    return sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return m_statement != nullptr ? sqlite3_column_count(m_statement) : 0;
}

bool SqliteStatement::isNull(int column) const
{
    return m_statement == nullptr || sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 SqliteStatement::columnInt64(int column) const
{
    return m_statement != nullptr ? sqlite3_column_int64(m_statement, column) : 0;
}

int SqliteStatement::columnInt(int column) const
{
    return m_statement != nullptr ? sqlite3_column_int(m_statement, column) : 0;
}

double SqliteStatement::columnDouble(int column) const
{
    return m_statement != nullptr ? sqlite3_column_double(m_statement, column) : 0.0;
}

QString SqliteStatement::columnText(int column) const
{
    if (isNull(column))
        return QString();
    // Text first, then its length, as SQLite asks (the length may convert the value).
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int bytes = sqlite3_column_bytes(m_statement, column);
    if (text == nullptr)
        return QString();
    return QString::fromUtf8(text, bytes);
}

QByteArray SqliteStatement::columnBlob(int column) const
{
    if (isNull(column))
        return QByteArray();
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    const int bytes = sqlite3_column_bytes(m_statement, column);
    // SQLite answers no pointer for a zero-length value; keep it apart from NULL.
    if (data == nullptr || bytes == 0)
        return QByteArray("", 0);
    return QByteArray(data, bytes);
}
