#pragma once

#include <QString>

#include <memory>

// What the engine asks of the layers above it. Error alerts belong to the shell's error handler,
// which the launch binds here; until then reports only reach the diagnostic log. Tests bind a
// recording implementation.
class EngineHooks
{
public:
    virtual ~EngineHooks() = default;

    // The alert for a failed SQLite statement. The engine captures the connection's result code
    // and message before it calls this, so the connection may already be closed. Callers never
    // hold a recipient's lock or the database write lock while calling.
    virtual void showSqliteError(int resultCode, const QString &message) = 0;

    static void setShared(std::shared_ptr<EngineHooks> hooks);
    // The bound hooks, or null.
    static std::shared_ptr<EngineHooks> shared();

    // Reports through the bound hooks (or the log when none is bound); the error handler's own
    // rule keeps busy and locked results silent.
    static void reportSqliteError(int resultCode, const QString &message);
};
