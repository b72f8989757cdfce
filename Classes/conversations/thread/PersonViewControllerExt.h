#pragma once

#include "platform/ui/addressbook/PersonViewController.h"

#include <memory>

class Recipient;

// The person screen of a conversation party ("Contact Info"): when it goes and a party is set,
// it posts Recipient::kInfoChangedNotification with that party (on the main thread, without
// waiting), so that every screen showing the party reads its name and picture again, whether or
// not the person was edited. Main thread only.
class PersonViewControllerExt : public PersonViewController
{
    Q_OBJECT

public:
    explicit PersonViewControllerExt(AddressBook *book = nullptr, QObject *parent = nullptr);
    ~PersonViewControllerExt() override;

    std::shared_ptr<Recipient> recipient() const { return m_recipient; }
    void setRecipient(const std::shared_ptr<Recipient> &recipient) { m_recipient = recipient; }

private:
    std::shared_ptr<Recipient> m_recipient;
};
