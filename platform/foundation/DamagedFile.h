#pragma once

#include <QString>
#include <QStringList>

// Keeps a file that could not be read out of the way without losing it, so that the program can
// start afresh while the old bytes stay available for recovery by hand.
//
// The file is renamed to "<name>.damaged-<yyyyMMdd-HHmmss>" (UTC, from Clock::current()), with
// "-2", "-3", ... added when that name is taken, so a second damage never overwrites the first.
// Files that belong to it ("<name><suffix>", e.g. a database's "-wal") follow under the new name
// with the same suffix. Callable from any thread; callers serialise access to the file itself.
class DamagedFile
{
public:
    // Answers the new path of the file, or a null text when it could not be moved (it is then
    // left where it was).
    static QString keepAside(const QString &path, const QStringList &companionSuffixes = {});
};
