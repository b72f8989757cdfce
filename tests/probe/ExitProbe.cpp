// Makes the process's shared objects the way the application does, then returns from main, so
// that a test can watch the process exit: exit code 0 and no sanitizer report. The scenario is
// the first argument; the documents and data folders come from KOLVO_DOCUMENTS_DIR and
// KOLVO_DATA_DIR, which must be set so that the probe never touches the user's own files.

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/Recipient.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/shell/store/Database.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/AddressBook.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QTextStream>
#include <QThread>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// What a screen's model would still hold when the process ends.
Recipient::List heldAtExit;

std::shared_ptr<ChatService> addChatService(int serviceId, const QString &name)
{
    auto service = ChatService::chatServiceWithServiceObject(
        {{u"id"_s, QString::number(serviceId)}, {u"name"_s, name}});
    ChatServiceManager::sharedInstance().addChatService(service);
    return service;
}

bool registry()
{
    ChatServiceManager::sharedInstance();
    addChatService(3, u"Chat"_s);
    return ChatServiceManager::sharedInstance().chatServices().size() == 2;
}

// A recipient keeps the service that the registry has since replaced; both outlive main.
bool replacedService()
{
    auto replaced = addChatService(3, u"Chat"_s);
    heldAtExit.append(Recipient::recipientWithPhoneNumber(u"carol"_s, replaced));
    addChatService(3, u"Chat"_s);
    return ChatServiceManager::sharedInstance().chatServiceByServiceId(3) != replaced;
}

bool recipients()
{
    if (Database::sharedInstance().createIfNecessaryWithForce(true) != 0)
        return false;
    const auto texting = ChatServiceManager::sharedInstance().chatServiceByServiceId(0);
    const auto recipient =
        Recipient::findOrCreateRecipientWithPhoneNumber(u"+15552223333"_s, texting, false, nullptr);
    QImage picture(80, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    recipient->setImage(picture);
    const auto copy = std::dynamic_pointer_cast<Recipient>(
        KeyedArchive::unarchiveObjectWithData(KeyedArchive::archivedDataWithRootObject(recipient)));
    if (!copy)
        return false;
    heldAtExit.append({recipient, copy});
    return recipient->recipientIdWithDb(nullptr) > 0 &&
           !copy->compositeNameWithDb(nullptr).isEmpty();
}

// A finished lookup leaves its queue's worker waiting for the next one.
bool lookup()
{
    if (Database::sharedInstance().createIfNecessaryWithForce(true) != 0)
        return false;
    const auto texting = ChatServiceManager::sharedInstance().chatServiceByServiceId(0);
    Recipient::findOrCreateRecipientWithPhoneNumber(u"+15552223333"_s, texting, false, nullptr);
    AddressBookPerson person;
    person.firstName = u"Ann"_s;
    person.phones.append({u"mobile"_s, u"+1 555 222 3333"_s});
    AddressBook::sharedInstance().addPerson(person);
    if (!AddressBook::sharedInstance().save())
        return false;

    bool posted = false;
    int owner = 0;
    NotificationCenter::defaultCenter().addObserver(&owner, Recipient::kInfoChangedNotification,
                                                    [&](const Notification &) { posted = true; });
    ReversePhoneLookup::reversePhoneLookup()->addToQueue();
    QDeadlineTimer deadline(60000);
    while (!posted && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    NotificationCenter::defaultCenter().removeObserver(&owner);
    return posted;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (qEnvironmentVariableIsEmpty("KOLVO_DOCUMENTS_DIR") ||
        qEnvironmentVariableIsEmpty("KOLVO_DATA_DIR")) {
        err << "KOLVO_DOCUMENTS_DIR and KOLVO_DATA_DIR must name the folders to use\n";
        return 2;
    }
    const std::map<QString, std::function<bool()>> scenarios = {
        {u"registry"_s, registry},
        {u"replaced-service"_s, replacedService},
        {u"recipients"_s, recipients},
        {u"lookup"_s, lookup},
    };
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto scenario = scenarios.find(name);
    if (scenario == scenarios.end()) {
        err << "unknown scenario: " << name << "\n";
        return 2;
    }
    if (!scenario->second()) {
        err << "scenario did not complete: " << name << "\n";
        return 3;
    }
    out << "made " << name << Qt::endl;
    return 0;
}
