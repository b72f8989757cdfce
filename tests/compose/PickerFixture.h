/*
 * Prepares the ground for tests of the contact pickers: three services with empty rosters, a
 * recorder in the place of the compose screen and another for usage events. setRoster fills a
 * service and announces the change, and openPicker shows a MultiServiceContactPicker that reports
 * to composer. What comes out is turned into plain strings by rowTexts, tickedRows and
 * recipientText. Services, recorders and screens are set up anew for each test, so no count or
 * roster carries over.
 */
#pragma once

#include "Classes/compose/RecipientItem.h"
#include "Classes/compose/pickers/ChatServiceContactPicker.h"
#include "Classes/compose/pickers/ChatServiceContactsDataSource.h"
#include "Classes/compose/pickers/ContactPickerSupport.h"
#include "Classes/compose/pickers/CustomPickerTableCell.h"
#include "Classes/compose/pickers/CustomPickerTableItem.h"
#include "Classes/compose/pickers/MultiServiceContactPicker.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "platform/services/AnalyticsClient.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/RecordingAnalytics.h"
#include "tests/ui/TableTestSupport.h"

#include <QToolButton>

// A chat service whose roster requests are counted instead of sent.
class PickerService : public TestChatService
{
public:
    using TestChatService::TestChatService;
    // No reply follows a request, so a roster changes when a test calls setRoster.
    void getFullRoster() override { ++fullRosterRequests; }
    int fullRosterRequests = 0;
};

// The usage events, as "event attribute=value".
using RecordingAnalytics = EventRecordingAnalytics;

// The compose screen's side of the picker: every call as a short text, the picked rows kept.
class RecordingComposer : public MultiServiceContactPickerDelegate
{
public:
    void multiServiceContactPickerDidSelectObject(MultiServiceContactPicker *,
                                                  const TableItemPtr &object, bool dismiss) override
    {
        const auto *text = dynamic_cast<const TableTextItem *>(object.get());
        // A pick that also closes the picker reads "pick Anna dismiss", one that leaves it open
        // "pick Anna".
        calls << u"pick %1%2"_s.arg(text ? text->text() : QString(),
                                    dismiss ? u" dismiss"_s : QString());
        // Dismiss and cancel add to calls but not here, so the two lists need not have matching
        // positions.
        picked << object;
    }
    void multiServiceContactPickerDismiss(MultiServiceContactPicker *) override
    {
        calls << u"dismiss"_s;
    }
    void multiServiceContactPickerDidCancel(MultiServiceContactPicker *) override
    {
        calls << u"cancel"_s;
    }

    QStringList calls;
    QList<TableItemPtr> picked;
};

// A registry of the nearby service (0, several at once), "Chat" (3) and "Talk" (5), all ready
// and empty, with screens reset and the usage events recorded.
class PickerFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Animation::setDurationsDisabled(true);
        resetScreens();
        ChatServiceManager &manager = ChatServiceManager::sharedInstance();
        // Clears out what is registered already, so that the three services below are the whole
        // registry and their ids cannot meet an existing one.
        for (const auto &service : manager.chatServices())
            manager.removeChatService(service);
        nearby = makeService(0, u"ZURUZ"_s, u"Multi"_s);
        chat3 = makeService(3, u"Chat"_s);
        talk5 = makeService(5, u"Talk"_s);
        Settings::sharedInstance().setEnableInAppTracking(true);
        analytics = std::make_shared<RecordingAnalytics>();
        InAppTrackingController::sharedInstance().setClientForTesting(analytics);
    }

    void TearDown() override
    {
        resetScreens();
        // Comes after the screens are gone, so events sent while they close still reach the
        // recorder, and the next test does not inherit it.
        InAppTrackingController::resetSharedInstanceForTesting();
        EngineFixture::TearDown();
    }

    static std::shared_ptr<PickerService> makeService(int id, const QString &name,
                                                      const QString &selectMode = {})
    {
        auto service = ChatService::create<PickerService>(
            {{u"id"_s, QString::number(id)}, {u"name"_s, name}, {u"select_mode"_s, selectMode}});
        // Made ready before it is added, so the registry does not hold it in an unready state.
        service->setIsReady(true);
        ChatServiceManager::sharedInstance().addChatService(service);
        return service;
    }

    // The key is left out for a null string but kept for an empty one: a presence of u""_s is
    // stored as empty, while {} stores none. The service is not part of the item; setRoster adds
    // it.
    static QVariantMap buddy(const QString &id, const QString &name, const QString &presence,
                             const QString &proximity = {})
    {
        // A null presence is a missing one.
        QVariantMap item{{u"id"_s, id}};
        if (!presence.isNull())
            item.insert(u"presence"_s, presence);
        if (!name.isNull())
            item.insert(u"display_name"_s, name);
        if (!proximity.isNull())
            item.insert(u"proximity"_s, proximity);
        return item;
    }

    // Replaces the roster and tells the screens, as a roster reply does.
    static void setRoster(const std::shared_ptr<ChatService> &service, const QVariantList &roster)
    {
        QVariantList items;
        for (const QVariant &entry : roster) {
            QVariantMap item = entry.toMap();
            // Ties each buddy to the service whose roster it joins, replacing a service the entry
            // may already name.
            item.insert(ChatService::kChatServiceKey,
                        QVariant::fromValue(ChatService::WeakRef(service)));
            items.append(item);
        }
        service->setRosterObjects(std::make_shared<const QVariantList>(items));
        // Posted after the roster is in place, because a screen that reloads on this notification
        // has to find the new rows.
        NotificationCenter::defaultCenter().post(ChatService::kRosterChangedNotification,
                                                 service.get());
    }

    // Opens the picker as the compose screen does: modally over a screen in the window.
    MultiServiceContactPicker *openPicker(bool displayVicina)
    {
        auto *root = new ViewController;
        ApplicationWindow &window = Application::sharedInstance().window();
        window.makeKeyAndVisible();
        window.setRootViewController(root);
        auto *picker = new MultiServiceContactPicker;
        // The delegate and the choice of the nearby list are set before the picker is presented,
        // so they hold from its first appearance.
        picker->setMultiServiceContactPickerDelegate(&composer);
        picker->setDisplayVicinaPicker(displayVicina);
        root->presentModalViewController(picker, false);
        // Lets the work queued by presenting run, so the caller gets a picker that has settled.
        QCoreApplication::processEvents();
        return picker;
    }

    // The texts of a table's rows, section by section ("|" between sections).
    static QStringList rowTexts(TableDataSource &source)
    {
        QStringList texts;
        for (int s = 0; s < source.numberOfSectionsInTableView(nullptr); ++s) {
            // The mark depends on the section and not on its rows: A and B, then an empty section,
            // then C give "A, B, |, |, C".
            if (s > 0)
                texts << u"|"_s;
            for (int r = 0; r < source.numberOfRowsInSection(nullptr, s); ++r) {
                const auto *item = dynamic_cast<const TableTextItem *>(
                    source.objectForRowAtIndexPath(nullptr, {s, r}).get());
                texts << (item ? item->text() : QString());
            }
        }
        return texts;
    }

    // The rows that show a check mark, by text.
    static QStringList tickedRows(TableView *table)
    {
        QStringList ticked;
        // Covers the rows on screen; a ticked row that is scrolled out of view is not reported.
        for (const IndexPath &path : table->indexPathsForVisibleRows()) {
            TableViewCell *cell = table->cellForRowAtIndexPath(path);
            const auto *item = dynamic_cast<const TableTextItem *>(cell->object().get());
            if (cell->accessoryType() == TableViewCell::AccessoryType::Checkmark && item)
                ticked << item->text();
        }
        // Sorted by text, so a comparison does not depend on where the rows stand in the table.
        ticked.sort();
        return ticked;
    }

    static QString recipientText(const TableItemPtr &item)
    {
        const auto recipient = RecipientItem::recipientOfObject(item);
        if (!recipient)
            return u"none"_s;
        const auto service = recipient->getChatService();
        // Number 5550101 on the service with id 0 reads "5550101@0"; a recipient without a service
        // ends in "@-".
        return u"%1@%2"_s.arg(recipient->phoneNumber(),
                              service ? QString::number(service->serviceId()) : u"-"_s);
    }

    std::shared_ptr<PickerService> nearby;
    std::shared_ptr<PickerService> chat3;
    std::shared_ptr<PickerService> talk5;
    std::shared_ptr<RecordingAnalytics> analytics;
    // Outlives TearDown, which resets the screens whose picker points to it.
    RecordingComposer composer;
};
