#pragma once

#include "Classes/shell/store/SqliteStatement.h"

#include <QList>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

struct sqlite3;

// What the message store's typed operations answer, and the prepared statement under them.
//
// Threading: a store object and its statements belong to the connection they were made on and so
// to one thread at a time; they take no lock (the write lock is the caller's, see MessageStore).
// A StoreError is a plain value and may travel anywhere.

// A failed statement: SQLite's result and extended result, the connection's message taken when
// it failed (the connection may be closed before anyone reports it), and the statement's text
// (empty when the failure is not one statement's, such as opening or committing).
struct StoreError
{
    int code = 0;
    int extendedCode = 0;
    QString message;
    QString statement;

    // The captured state of `db` after `statement` answered `code`.
    static StoreError of(sqlite3 *db, int code, const char *statement = nullptr);

    // The insert met a row with the same unique key: for a messages insert, the message is
    // stored already.
    bool isDuplicate() const;
    // Another connection holds the file (busy or locked); worth trying again later.
    bool isBusy() const;
};

// A value or the error that kept it from being read or written. StoreResult<> is a write that
// either completed or failed.
template <class T = std::monostate> class [[nodiscard]] StoreResult
{
public:
    StoreResult() = default;
    StoreResult(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
    StoreResult(StoreError error) : m_value(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only after ok().
    const T &value() const { return std::get<0>(m_value); }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }
    // Only after !ok().
    const StoreError &error() const { return std::get<1>(m_value); }
    // The SQLite result code: 0 (SQLITE_OK) when it completed.
    int code() const { return ok() ? 0 : error().code; }
    // The error, or nothing when it completed.
    std::optional<StoreError> failure() const
    {
        return ok() ? std::nullopt : std::optional<StoreError>(error());
    }

private:
    std::variant<T, StoreError> m_value;
};

// One statement of the catalogue on one connection. It is prepared on first use (or by
// prepare()) and kept for the owner's life, and reset with its values cleared after every use,
// so that a store that lives for a pass compiles each statement once. Every value goes in
// through `bind(SqliteStatement &)`; rows come out through `read(const SqliteStatement &)`.
class StoreStatement
{
public:
    StoreStatement() = default;
    StoreStatement(sqlite3 *db, const char *sql) : m_db(db), m_sql(sql) {}

    // Prepares unless prepared already; a failed prepare is tried again at the next use.
    StoreResult<> prepare();

    // Runs a write to its end.
    template <class Bind> StoreResult<> run(Bind &&bind)
    {
        if (auto failed = begin(bind))
            return *std::move(failed);
        const Step step = next();
        return finish(step, std::monostate());
    }

    // Runs an insert; answers the new row's id.
    template <class Bind> StoreResult<qint64> insert(Bind &&bind)
    {
        if (auto failed = begin(bind))
            return *std::move(failed);
        const Step step = next();
        return finish(step, step == Step::Done ? lastInsertRowId() : 0);
    }

    // The first row, or nothing when there is none.
    template <class Bind, class Read>
    auto first(Bind &&bind, Read &&read)
        -> StoreResult<std::optional<std::invoke_result_t<Read &, const SqliteStatement &>>>
    {
        using Row = std::invoke_result_t<Read &, const SqliteStatement &>;
        if (auto failed = begin(bind))
            return *std::move(failed);
        std::optional<Row> row;
        const Step step = next();
        if (step == Step::Row)
            row = read(*m_statement);
        return finish(step, std::move(row));
    }

    // Every row, in the order SQLite returns them; nothing of them when a step fails.
    template <class Bind, class Read>
    auto all(Bind &&bind, Read &&read)
        -> StoreResult<QList<std::invoke_result_t<Read &, const SqliteStatement &>>>
    {
        using Row = std::invoke_result_t<Read &, const SqliteStatement &>;
        if (auto failed = begin(bind))
            return *std::move(failed);
        QList<Row> rows;
        Step step = Step::Row;
        while ((step = next()) == Step::Row)
            rows.append(read(*m_statement));
        return finish(step, std::move(rows));
    }

private:
    enum class Step { Row, Done, Failed };

    // Prepares when needed and binds; the error of preparing.
    template <class Bind> std::optional<StoreError> begin(Bind &bind)
    {
        if (auto prepared = prepare(); !prepared)
            return prepared.error();
        bind(*m_statement);
        return std::nullopt;
    }
    // One step; a failure is kept in m_failure with the connection's state at that moment.
    Step next();
    // Resets for the next use and answers `value`, or the failure of the last step.
    template <class T> StoreResult<T> finish(Step step, T value)
    {
        end();
        if (step == Step::Failed)
            return *std::exchange(m_failure, std::nullopt);
        return StoreResult<T>(std::move(value));
    }
    void end();
    qint64 lastInsertRowId() const;

    sqlite3 *m_db = nullptr;
    const char *m_sql = nullptr;
    std::optional<SqliteStatement> m_statement;
    std::optional<StoreError> m_failure;
};

// Statements that take no value.
inline constexpr auto kNoValues = [](SqliteStatement &) {
};
