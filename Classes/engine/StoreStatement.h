#pragma once

#include "Classes/shell/store/SqliteStatement.h"
#include "Classes/shell/store/StoreResult.h"

#include <QList>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

struct sqlite3;

// The prepared statement under the message store's typed operations (StoreError and StoreResult,
// what they answer, are in Classes/shell/store/StoreResult.h).
//
// Threading: a store object and its statements belong to the connection they were made on and so
// to one thread at a time; they take no lock (the write lock is the caller's, see MessageStore).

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

    // Every row, in the order SQLite returns them, handed to `deliver` as they are read in lists
    // of `batchSize` (the last one may be shorter), so that the caller can work on the first rows
    // while the statement still runs. On a failed step the rows handed over so far are the
    // caller's to drop.
    template <class Bind, class Read, class Deliver>
    StoreResult<> inBatches(Bind &&bind, Read &&read, qsizetype batchSize, Deliver &&deliver)
    {
        using Row = std::invoke_result_t<Read &, const SqliteStatement &>;
        if (auto failed = begin(bind))
            return *std::move(failed);
        QList<Row> rows;
        rows.reserve(batchSize);
        Step step = Step::Row;
        while ((step = next()) == Step::Row) {
            rows.append(read(*m_statement));
            if (rows.size() >= batchSize) {
                deliver(std::exchange(rows, {}));
                rows.reserve(batchSize);
            }
        }
        if (step == Step::Done && !rows.isEmpty())
            deliver(std::move(rows));
        return finish(step, std::monostate());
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
