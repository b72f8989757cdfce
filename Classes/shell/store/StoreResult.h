#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

struct sqlite3;
class SqliteConnection;

// What the store classes' typed operations answer.
//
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
    // A connection that could not be opened (or a borrowed null one): its open result and the
    // reason SQLite gives for it.
    static StoreError couldNotOpen(const SqliteConnection &connection);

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
