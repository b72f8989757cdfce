#pragma once

#include <QString>

// One secret text in a file of its own that only its owner may read or write (0600): a session
// key, never in the world-readable preferences. Written atomically; an older file with wider
// permissions is narrowed before it is read. The value never reaches the log.
namespace SecretFile {

// The text in the file; empty when there is none or it cannot be read.
QString read(const QString &path);
// Replaces the file's text; an empty text removes the file. Answers whether it was stored.
bool write(const QString &path, const QString &value);
bool remove(const QString &path);

} // namespace SecretFile
