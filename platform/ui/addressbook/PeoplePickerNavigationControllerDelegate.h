#pragma once

#include "platform/services/AddressBookPerson.h"
#include "platform/ui/app/DelegateLifetime.h"

class PeoplePickerNavigationController;

// What the people picker asks and tells its owner. The picker does not retain it.
class PeoplePickerNavigationControllerDelegate : public DelegateLifetime
{
public:
    // A person was tapped in the list: true shows the person's phone numbers to choose one,
    // false means the owner took the person and the picker stays where it is.
    virtual bool
    peoplePickerShouldContinueAfterSelectingPerson(PeoplePickerNavigationController *picker,
                                                   const AddressBookPerson &person) = 0;
    // A phone number of the person was tapped (by its value identifier): true would go on to the
    // platform's default action (none here), false means the owner took it.
    virtual bool
    peoplePickerShouldContinueAfterSelectingPersonProperty(PeoplePickerNavigationController *picker,
                                                           const AddressBookPerson &person,
                                                           int identifier) = 0;
    virtual void
    peoplePickerNavigationControllerDidCancel(PeoplePickerNavigationController *picker) = 0;
};
