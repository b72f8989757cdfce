#pragma once

#include "platform/foundation/BackgroundWorker.h"
#include "platform/services/AddressBookSnapshot.h"

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Builds the contacts document (ContactsDocument) of an address-book snapshot on a worker of its
// own, so that a large book never holds up the main thread. The progress (index / count, once
// per person) and the finished document reach the main thread by queued calls; a progress call
// still waiting to run is not queued again, so a fast build does not flood the event loop.
//
// The builder belongs to the main thread. cancel() stops the build between two people; nothing
// is reported after it; a new build starts once the cancelled one has stopped. Destroying the
// builder cancels it and waits for its worker, which stops at the next person.
class ContactsDocumentBuilder
{
public:
    using Progress = std::function<void(float progress)>;
    using Finished = std::function<void(const QByteArray &document)>;

    ContactsDocumentBuilder() = default;
    ContactsDocumentBuilder(const ContactsDocumentBuilder &) = delete;
    ContactsDocumentBuilder &operator=(const ContactsDocumentBuilder &) = delete;
    ~ContactsDocumentBuilder();

    // Starts a build; one already running is cancelled first. A book that could not be opened
    // builds nothing: answers false and reports nothing.
    bool start(std::shared_ptr<const AddressBookSnapshot> book,
               std::optional<QStringList> blacklist, Progress progress, Finished finished);
    void cancel();
    // Between start() and the finished call (or a cancel).
    bool isRunning() const;

private:
    struct Run
    {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> progressQueued{false};
        std::atomic<float> progress{0};
        bool finished = false; // main thread only
    };

    std::shared_ptr<Run> m_run;
    BackgroundWorker m_worker{QStringLiteral("Contacts document")};
};
