#pragma once

class QTextStream;

// Times the inbox model on stores of 10,000 messages in 1,000 threads and of 100,000 messages in
// 10,000 threads, one after the other, and sets the two sizes' medians side by side: a rebuild
// (HeaderDataSource::loadFromDb) beside the inbox statement alone run with raw SQLite calls,
// restoring the rows from the archive, and one search keystroke. Writes the minimum and median
// of several runs and the ratio of the medians to `out`; answers whether every run gave every
// thread. Runs on the calling thread, which must be the main thread.
bool runInboxBenchmark(QTextStream &out);
