/*
 * Does its work on destruction: a party that was set is invalidated first and announced second, so
 * listeners that read it again do not get what it held before.
 */
#include "PersonViewControllerExt.h"

#include "Classes/engine/Recipient.h"
#include "platform/foundation/NotificationCenter.h"

PersonViewControllerExt::PersonViewControllerExt(AddressBook *book, QObject *parent)
    : PersonViewController(book, parent)
{}

PersonViewControllerExt::~PersonViewControllerExt()
{
    if (!m_recipient)
        return;
    // The party reads the book again at its next use.
    m_recipient->invalidate();
    NotificationCenter::defaultCenter().postOnMainThread(
        Recipient::kInfoChangedNotification, nullptr,
        {{Recipient::kRecipientsKey, QVariant::fromValue(Recipient::List{m_recipient})}}, false);
}
