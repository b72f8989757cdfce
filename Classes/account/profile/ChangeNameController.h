#pragma once

// SearchBar.h and SearchDisplayController.h: the table screen base uses them inline.
#include "ChangeProfileItemController.h"
#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableTextFieldItem.h"
#include "platform/ui/text/TextFieldDelegate.h"

#include <QLabel>

// The name editor ("tt://changeName"): first and last name in two fields. Return in the first
// moves to the second; return in the second saves, as does the "Save Name" button outside the
// sign-up wizard. In the wizard the table's footer tells why the name is asked for, and a save
// opens the e-mail editor. Main thread only.
class ChangeNameController : public ChangeProfileItemController, public TextFieldDelegate
{
    Q_OBJECT

public:
    explicit ChangeNameController(QObject *parent = nullptr);

    // Empty when both names pass; otherwise the localized message of the first fault.
    QString validatenames() const;
    // Validates, stores, reports and moves on; a fault shows its alert and changes nothing.
    void saveName();

    std::shared_ptr<TableTextFieldItem> firstNameItem() const { return m_firstName; }
    std::shared_ptr<TableTextFieldItem> lastNameItem() const { return m_lastName; }
    QLabel *footerLabel() const { return m_footer; }
    ActivityLabel *activityLabel() const { return m_activityLabel; }

    bool textFieldShouldReturn(TextField *field) override;

protected:
    void loadView() override;
    void viewDidAppear(bool animated) override;
    void layoutViews() override;

private:
    std::shared_ptr<TableTextFieldItem> m_firstName;
    std::shared_ptr<TableTextFieldItem> m_lastName;
    QPointer<QLabel> m_footer;
    QPointer<ActivityLabel> m_activityLabel;
};
