/*
 * Runs one document build at a time on a worker and brings its results back to the main thread.
 * Each start makes a fresh Run, shared by the builder, the worker's job and the queued calls, so a
 * cancelled build keeps its own flags while a newer one goes ahead. Cancelling only sets a flag,
 * which the worker reads before each person and the queued calls read before reporting.
 */
#include "ContactsDocumentBuilder.h"

#include "ContactsDocument.h"

#include "platform/foundation/MainThread.h"

ContactsDocumentBuilder::~ContactsDocumentBuilder()
{
    // The worker then waits for the build, which stops at the next person.
    cancel();
}

void ContactsDocumentBuilder::cancel()
{
    if (m_run)
        m_run->cancelled = true;
}

bool ContactsDocumentBuilder::isRunning() const
{
    return m_run && !m_run->cancelled && !m_run->finished;
}

bool ContactsDocumentBuilder::start(std::shared_ptr<const AddressBookSnapshot> book,
                                    std::optional<QStringList> blacklist, Progress progress,
                                    Finished finished)
{
    // This comes before the book is checked, so a start that answers false has still ended the
    // previous build.
    cancel();
    m_run.reset();
    if (!book || !book->isAccessible())
        return false;
    auto run = std::make_shared<Run>();
    m_run = run;
    m_worker.run([run, book = std::move(book), blacklist = std::move(blacklist),
                  progress = std::move(progress), finished = std::move(finished)] {
        const auto step = [&](qsizetype index, qsizetype count) {
            if (run->cancelled)
                return false;
            // The index counts people already done: four people give 0, 0.25, 0.5 and 0.75, and
            // the finished call stands for the end.
            run->progress = float(index) / float(count);
            if (!run->progressQueued.exchange(true)) {
                MainThread::post([run, progress] {
                    // Cleared before the value is read, so a step that comes later queues a new
                    // call. The call reports the newest value, not the one that queued it.
                    run->progressQueued = false;
                    if (!run->cancelled && progress)
                        progress(run->progress);
                });
            }
            return true;
        };
        std::optional<QByteArray> document =
            ContactsDocument::build(book->allPeople(), blacklist, step);
        if (!document)
            return;
        MainThread::post([run, finished, document = std::move(*document)] {
            // A cancel can arrive after the last person but before this call runs, so the flag is
            // tested again here.
            if (run->cancelled)
                return;
            // Set before the callback, so isRunning() already answers false inside it.
            run->finished = true;
            if (finished)
                finished(document);
        });
    });
    return true;
}
