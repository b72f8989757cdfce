#pragma once

// SearchBar.h and SearchDisplayController.h: the table screen base uses them inline.
#include "ChangeProfileItemController.h"
#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableTextFieldItem.h"
#include "platform/ui/text/TextFieldDelegate.h"

// The e-mail editor ("tt://changeEmail"): the address and its confirmation. With an account the
// address waits as the pending e-mail until the service confirms it; without one it is the
// e-mail. Return in the confirmation saves, as does "Save Email" outside the sign-up wizard; in
// the wizard a save opens the birth-date editor. Main thread only.
class ChangeEmailController : public ChangeProfileItemController, public TextFieldDelegate
{
    Q_OBJECT

public:
    explicit ChangeEmailController(QObject *parent = nullptr);

    // Empty when the two fields hold the same address; otherwise the localized message of the
    // first fault, and the keyboard goes to the field to correct.
    QString validateEmails();
    void saveEmail();

    std::shared_ptr<TableTextFieldItem> emailItem() const { return m_email; }
    std::shared_ptr<TableTextFieldItem> confirmationItem() const { return m_confirmation; }
    ActivityLabel *activityLabel() const { return m_activityLabel; }

    bool textFieldShouldReturn(TextField *field) override;
    void textFieldDidBeginEditing(TextField *field) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void layoutViews() override;

private:
    std::shared_ptr<TableTextFieldItem> m_email;
    std::shared_ptr<TableTextFieldItem> m_confirmation;
    QPointer<ActivityLabel> m_activityLabel;
};
