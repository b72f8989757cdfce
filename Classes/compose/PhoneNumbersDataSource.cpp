/*
 * Turns typed text into recipient rows by reading the address book and the chat rosters on a
 * worker. A search takes the next number from a shared counter and waits; startJob then gathers
 * the services into the job, doSearch fills in the rows and searchComplete publishes them. The
 * job's number is compared with the counter before the start, during reading, after it and at
 * delivery, so outdated work ends at whichever step it has reached.
 */
#include "PhoneNumbersDataSource.h"

#include "RecipientItem.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/Recipient.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/AddressBook.h"

namespace {

// Names the delayed request, so a new search can cancel the one still waiting.
const QString kSearchRequest = QStringLiteral("search");

// The book's standard phone labels have texts; a label of the user's own shows as written.
QString phoneLabelText(const QString &label)
{
    if (label.isEmpty())
        return Localizer::localizedString(QStringLiteral("N/A"));
    // Matching is exact, including case: "Home" would fall through to the end and appear
    // untranslated.
    if (label == u"mobile")
        return Localizer::localizedString(QStringLiteral("mobile"));
    if (label == u"iPhone")
        return Localizer::localizedString(QStringLiteral("iPhone"));
    if (label == u"home")
        return Localizer::localizedString(QStringLiteral("home"));
    if (label == u"work")
        return Localizer::localizedString(QStringLiteral("work"));
    if (label == u"main")
        return Localizer::localizedString(QStringLiteral("main"));
    if (label == u"home fax")
        return Localizer::localizedString(QStringLiteral("home fax"));
    if (label == u"work fax")
        return Localizer::localizedString(QStringLiteral("work fax"));
    if (label == u"pager")
        return Localizer::localizedString(QStringLiteral("pager"));
    if (label == u"other")
        return Localizer::localizedString(QStringLiteral("other"));
    return label;
}

// Appends a row for each non-blank phone number of the matching people. Blank text adds nobody
// here, whereas addBuddies then lists every pickable buddy.
void addPeople(const SearchJob &job, const AddressBook &addressBook,
               const std::function<bool()> &isCurrent, QList<TableItemPtr> &matches)
{
    const std::shared_ptr<ChatService> &texting = job.textingService;
    // Without the texting service no number can be addressed.
    if (job.text().trimmed().isEmpty() || !texting)
        return;
    // The text is a plain name prefix: no character of it has a meaning of its own.
    const std::shared_ptr<const AddressBookSnapshot> book = addressBook.snapshot();
    const QList<AddressBookPerson> people = book->peopleWithNamePrefix(job.text());
    // The limit counts people, not rows: 100 people with three numbers each give 300 rows. People
    // skipped for an empty name still use up a place.
    const qsizetype count = std::min<qsizetype>(people.size(), PhoneNumbersDataSource::kMaxPeople);
    for (qsizetype i = 0; i < count; ++i) {
        if (!isCurrent())
            return;
        const AddressBookPerson &person = people.at(i);
        const QString name = person.compositeName();
        if (name.isEmpty())
            continue;
        for (const AddressBookStringValue &phone : person.phones) {
            if (phone.value.trimmed().isEmpty())
                continue;
            // The recipient carries the normalized number, while the subtitle shows the number as
            // the book has it, such as "555 0100 (home)".
            auto recipient = Recipient::recipientWithPhoneNumber(
                texting->normalizedPhoneNumber(phone.value), texting);
            recipient->setCompositeName(name);
            const QString subtitle = Localizer::format(QStringLiteral("%@ (%@)"),
                                                       {phone.value, phoneLabelText(phone.label)});
            matches.append(RecipientItem::itemWithRecipient(name, subtitle, recipient));
        }
    }
}

void addBuddies(const SearchJob &job, const std::function<bool()> &isCurrent,
                QList<TableItemPtr> &matches)
{
    const QString text = job.text();
    const bool everyone = text.trimmed().isEmpty();
    const QString wanted = text.toLower();
    for (const SearchJob::RosterSnapshot &snapshot : job.rosters) {
        if (!snapshot.roster)
            continue;
        for (const QVariant &entry : *snapshot.roster) {
            // Leaves only the inner loop. The outer one moves on, but this same check stops each
            // remaining roster at its first entry.
            if (!isCurrent())
                break;
            const QVariantMap item = entry.toMap();
            const QString displayName = item.value(QStringLiteral("display_name")).toString();
            const QString uid = item.value(QStringLiteral("id")).toString();
            if (displayName.isEmpty() || uid.isEmpty())
                continue;
            if (!ChatService::isPresencePickable(item.value(QStringLiteral("presence"))))
                continue;
            // The match ignores case and may sit anywhere in the name, so "AN" finds "Joanna".
            if (!everyone && !displayName.toLower().contains(wanted))
                continue;
            // The buddy stays on the service whose roster listed it.
            auto recipient = Recipient::recipientWithPhoneNumber(uid, snapshot.service);
            recipient->setCompositeName(displayName);
            const QString subtitle =
                Localizer::format(QStringLiteral("(%@)"), {snapshot.serviceName});
            matches.append(RecipientItem::itemWithRecipient(displayName, subtitle, recipient));
        }
    }
}

} // namespace

PhoneNumbersDataSource::PhoneNumbersDataSource(AddressBook *addressBook)
    : m_addressBook(addressBook ? addressBook : &AddressBook::sharedInstance())
{}

// Cancelling removes a search still in its delay; raising the counter makes a job already running
// see itself as outdated.
PhoneNumbersDataSource::~PhoneNumbersDataSource()
{
    Scheduler::shared().cancelPreviousPerformRequests(this);
    // A running job stops reading at its next check.
    m_state->searchCount.fetch_add(1);
}

void PhoneNumbersDataSource::search(const QString &text)
{
    if (!m_searchText.isNull() && text == m_searchText)
        return;
    // fetch_add returns the old value, so a counter at 4 gives this search number 5. A running job
    // becomes outdated at once, before the delay has passed.
    const int searchId = m_state->searchCount.fetch_add(1) + 1;
    m_searchText = text.isNull() ? QStringLiteral("") : text;
    auto job = std::make_shared<SearchJob>(m_searchText, searchId);
    // An overtaken search never starts.
    Scheduler &scheduler = Scheduler::shared();
    scheduler.cancelPreviousPerformRequests(this, kSearchRequest);
    std::weak_ptr<void> alive = m_lifetime.watch();
    scheduler.performAfterDelay(kSearchDelay, this, kSearchRequest, [this, alive, job] {
        if (!alive.expired())
            startJob(job);
    });
}

void PhoneNumbersDataSource::startJob(const std::shared_ptr<SearchJob> &job)
{
    if (job->searchId() != searchCount())
        return;
    ChatServiceManager &registry = ChatServiceManager::sharedInstance();
    job->textingService = registry.chatServiceByServiceId(0);
    for (const std::shared_ptr<ChatService> &service : registry.chatServices()) {
        // The texting service is kept apart in textingService; its rows come from the address
        // book, not from a roster.
        if (service && service->serviceId() != 0)
            job->rosters.append({service, service->name(), service->rosterObjects()});
    }
    // The worker gets its own hold on the counter and reads no member through this. That pointer
    // is used only in the posted call, after the lifetime check.
    std::shared_ptr<State> state = m_state;
    AddressBook *book = m_addressBook;
    std::weak_ptr<void> alive = m_lifetime.watch();
    m_searchWorker.run([this, state, book, alive, job] {
        const int searchId = job->searchId();
        doSearch(*job, *book, [&] { return state->searchCount.load() == searchId; });
        if (state->searchCount.load() != searchId)
            return;
        // Destruction happens on the main thread, so the check there is final.
        MainThread::post([this, alive, job] {
            if (!alive.expired())
                searchComplete(job);
        });
    });
}

// People come before buddies in the result. An interrupted run still stores the rows found so far,
// so the caller must check the job is current before using them.
void PhoneNumbersDataSource::doSearch(SearchJob &job, const AddressBook &addressBook,
                                      const std::function<bool()> &isCurrent)
{
    QList<TableItemPtr> matches;
    addPeople(job, addressBook, isCurrent, matches);
    addBuddies(job, isCurrent, matches);
    job.setMatches(matches);
}

void PhoneNumbersDataSource::searchComplete(const std::shared_ptr<SearchJob> &job)
{
    // Checked again here because a newer search may begin between the worker's post and this call.
    if (!job || job->searchId() != searchCount())
        return;
    // Text and items are both replaced before didFinishLoad, so whoever is told finds them
    // matching.
    m_resultsText = job->text();
    setItems(job->matches());
    didFinishLoad();
}

QString PhoneNumbersDataSource::titleForLoading(bool reloading)
{
    Q_UNUSED(reloading)
    return Localizer::localizedString(QStringLiteral("Searching..."));
}

QString PhoneNumbersDataSource::titleForEmpty()
{
    return Localizer::localizedString(QStringLiteral("No names found"));
}
