#pragma once

class QTextStream;

// Times opening one conversation thread of 5,000 messages: from creating the thread screen to
// its first painted frame in the (offscreen) window, with a cold and a warm height cache, beside
// the thread's message statement alone run with raw SQLite calls over the same rows. Writes the
// minimum and median of several runs and the ratio of the medians to `out`; answers whether
// every run showed every message. Runs on the calling thread, which must be the main thread of
// a QApplication.
bool runThreadBenchmark(QTextStream &out);
