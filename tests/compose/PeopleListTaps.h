/*
 * Lets a test tap a person by the exact text of the row, without knowing in which section and row
 * the list has sorted that person.
 */
#pragma once

#include "Classes/compose/pickers/MultiServiceContactPicker.h"
#include "platform/ui/addressbook/PeopleListController.h"
#include "platform/ui/addressbook/PeoplePickerNavigationController.h"
#include "tests/ui/TableTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Taps the row that shows `text` in the picker's address-book list, as a finger would.
inline void tapPerson(MultiServiceContactPicker *picker, const QString &text)
{
    PeopleListController *list = picker->peoplePicker()->peopleList();
    const auto source = list->peopleDataSource();
    for (int s = 0; s < source->numberOfSectionsInTableView(nullptr); ++s) {
        for (int r = 0; r < source->numberOfRowsInSection(nullptr, s); ++r) {
            const auto *item = dynamic_cast<const TableTextItem *>(
                source->objectForRowAtIndexPath(nullptr, {s, r}).get());
            if (item && item->text() == text) {
                touch::tapRow(list->tableView(), {s, r});
                // Runs what the tap has queued, so the caller can check its effects at once.
                QCoreApplication::processEvents();
                // The first row with the text wins; a second person of the same name is not
                // tapped.
                return;
            }
        }
    }
    ADD_FAILURE() << "no person " << text.toStdString();
}
