#pragma once

#include "Classes/compose/AppPickerTextField.h"
#include "Classes/compose/PhoneNumbersDataSource.h"
#include "Classes/compose/RecipientItem.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/InputTestSupport.h"

#include "platform/foundation/ManualScheduler.h"
#include "platform/ui/PlatformUi.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

// What a compose screen would do as the field's owner: refuse what `refuse` names, and log the
// calls as short texts ("add 0", "addContact 5551234", ...; showing and hiding the results apart,
// as "show" and "hide").
class RecordingPickerOwner : public AppPickerTextFieldDelegate
{
public:
    bool shouldAddCellWithObject(const TableItemPtr &object) override
    {
        return !refuse || !refuse(object);
    }
    void textFieldDidAddCellAtIndex(TokenField *, int index) override
    {
        log << u"add %1"_s.arg(index);
    }
    void addContact(const TableItemPtr &object) override
    {
        log << u"addContact "_s + RecipientItem::recipientOfObject(object)->phoneNumber();
    }
    void showContact(const TableItemPtr &object) override
    {
        log << u"showContact "_s + RecipientItem::recipientOfObject(object)->phoneNumber();
    }
    void pickerTextFieldExtWillShowSearchResultsWindow(AppPickerTextField *, bool show) override
    {
        results << (show ? u"show"_s : u"hide"_s);
    }

    std::function<bool(const TableItemPtr &)> refuse;
    QStringList log;
    QStringList results;
};

class FinishCounter : public ModelDelegate
{
public:
    void modelDidFinishLoad(Model *) override { ++finished; }
    int finished = 0;
};

// A real store, address book and registry (the texting service 0 and service 3 "Chat" with
// Alice), a window with a plain top screen, and a scheduler that waits only when a test moves
// its time.
class ComposeFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Animation::setDurationsDisabled(true);
        resetScreens();
        scheduler = std::make_shared<ManualScheduler>();
        Scheduler::setShared(scheduler);
    }

    void TearDown() override
    {
        resetScreens();
        // A thread screen a send opened made the inbox model; its rebuilds must not outlive the
        // data folder.
        HeaderDataSource::resetSharedInstanceForTesting();
        EngineFixture::TearDown();
    }

    // A plain screen on top of the window.
    ViewController *topScreen()
    {
        ApplicationWindow &window = Application::sharedInstance().window();
        window.makeKeyAndVisible();
        auto *screen = new ViewController;
        window.setRootViewController(new NavigationController(screen));
        EXPECT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
        return screen;
    }

    // A "To:" field in the view, owned by `owner`, over a live search.
    AppPickerTextField *makeField(QWidget *view, RecordingPickerOwner *owner)
    {
        auto *field = new AppPickerTextField(view);
        field->setGeometry(0, 0, view ? view->width() : 320, 45);
        source = std::make_shared<PhoneNumbersDataSource>();
        field->setDataSource(source);
        field->setDelegate(owner);
        field->show();
        return field;
    }

    static QStringList labels(const TokenField *field)
    {
        QStringList result;
        for (const TokenView *cell : field->cellViews())
            result << cell->label();
        return result;
    }

    static QStringList destinations(const TokenField *field)
    {
        QStringList result;
        for (const TableItemPtr &object : field->cells())
            result << RecipientItem::recipientOfObject(object)->phoneNumber();
        return result;
    }

    // Writes the address book with these people (record ids from 1 in order) and opens it.
    void writeAddressBook(QList<AddressBookPerson> people)
    {
        QJsonArray list;
        int id = 0;
        for (AddressBookPerson &person : people) {
            person.recordId = ++id;
            person.modificationDate = QDateTime::currentDateTimeUtc();
            for (AddressBookStringValue &phone : person.phones)
                phone.identifier = id * 100 + int(&phone - person.phones.data());
            list.append(person.toJson());
        }
        QFile file(AddressBook::sharedInstance().filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(
            QJsonDocument(QJsonObject{{u"people"_s, list}, {u"nextRecordId"_s, id + 1}}).toJson());
        file.close();
        AddressBook::resetSharedInstanceForTesting();
        ASSERT_EQ(AddressBook::sharedInstance().allPeople().size(), people.size());
    }

    static AddressBookPerson person(const QString &first, const QString &last,
                                    const QList<AddressBookStringValue> &phones)
    {
        AddressBookPerson p;
        p.firstName = first;
        p.lastName = last;
        p.phones = phones;
        return p;
    }

    // Ends the wait of the pending search and turns the event loop until its rows arrive.
    bool deliver(FinishCounter &counter)
    {
        const int before = counter.finished;
        scheduler->advance(PhoneNumbersDataSource::kSearchDelay);
        return waitUntil([&] { return counter.finished > before; });
    }

    static QStringList rowTexts(const std::shared_ptr<PhoneNumbersDataSource> &source)
    {
        QStringList result;
        for (const TableItemPtr &item : source->items()) {
            auto *row = dynamic_cast<TableSubtitleItem *>(item.get());
            result << (row ? row->text() + u" | "_s + row->subtitle() : u"?"_s);
        }
        return result;
    }

    std::shared_ptr<ManualScheduler> scheduler;
    std::shared_ptr<PhoneNumbersDataSource> source;
};
