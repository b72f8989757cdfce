#pragma once

#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/LifetimeToken.h"
#include "platform/ui/tables/ListDataSource.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class AddressBook;
class ChatService;

// One search of the "To:" line: its text and number, what it reads (taken on the main thread
// when it starts: the texting service and each other service with its roster as published then)
// and the rows it found. Built on the main thread, filled on the search thread, read again only
// on the main thread after delivery.
class SearchJob
{
public:
    struct RosterSnapshot
    {
        std::shared_ptr<ChatService> service;
        QString serviceName;
        std::shared_ptr<const QVariantList> roster;
    };

    SearchJob(const QString &text, int searchId) : m_text(text), m_searchId(searchId) {}

    QString text() const { return m_text; }
    int searchId() const { return m_searchId; }
    QList<TableItemPtr> matches() const { return m_matches; }
    void setMatches(const QList<TableItemPtr> &matches) { m_matches = matches; }

    // What the search reads; set before it runs.
    std::shared_ptr<ChatService> textingService;
    QList<RosterSnapshot> rosters;

private:
    QString m_text;
    int m_searchId = 0;
    QList<TableItemPtr> m_matches;
};

// The live search under the "To:" line: people of the address book whose name begins with the
// typed text (one row per phone number, at most the first 100 people) and the pickable buddies
// of the other chat services whose display name contains it. Each row is a subtitle item with
// its Recipient (RecipientItem).
//
// Threads: search(), the delivery and every model call run on the main thread. A search waits a
// short while on the main thread's scheduler, so that fast typing overtakes it without any
// query; then the data source's search worker (one job at a time) runs it over its own
// address-book snapshot and the roster snapshots taken on the main thread. searchCount is atomic:
// a job stops reading when a newer search began, and the main thread drops the result of any
// job that is not the newest, early or late. A data source that goes stops its running job at
// the job's next check, waits for it, and drops its result.
class PhoneNumbersDataSource : public ListDataSource
{
public:
    static constexpr double kSearchDelay = 0.2;
    static constexpr int kMaxPeople = 100;

    // The book stays alive for the process (the shared book is never freed).
    explicit PhoneNumbersDataSource(AddressBook *addressBook = nullptr);
    ~PhoneNumbersDataSource() override;

    // Starts a search for the text unless it is the text of the latest one.
    void search(const QString &text) override;
    QString searchText() const { return m_searchText; }
    // The text whose rows the items are (null before the first delivery): while a newer search
    // runs, the items still hold an earlier text's rows.
    QString resultsText() const { return m_resultsText; }
    int searchCount() const { return m_state->searchCount.load(); }

    // The search itself, on the calling thread: fills the job's matches from the book and the
    // job's rosters. `isCurrent` answers whether the job is still the newest; the reading stops
    // when it answers false.
    static void doSearch(SearchJob &job, const AddressBook &addressBook,
                         const std::function<bool()> &isCurrent);
    // Main thread: the newest job's rows become the items and the delegates are told; any other
    // job's rows are dropped.
    void searchComplete(const std::shared_ptr<SearchJob> &job);

    QString titleForLoading(bool reloading) override;
    QString titleForEmpty() override;

private:
    struct State
    {
        std::atomic<int> searchCount{0};
    };

    // Main thread, once the wait is over: takes the snapshots and hands the job to the search
    // thread, unless a newer search began.
    void startJob(const std::shared_ptr<SearchJob> &job);

    AddressBook *m_addressBook;
    QString m_searchText;
    QString m_resultsText;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    // Expires with the data source; deliveries check it on the main thread.
    LifetimeToken m_lifetime;
    // Last, so that it goes first, once the running job (told to stop) has returned.
    BackgroundWorker m_searchWorker{QStringLiteral("Recipient search")};
};
