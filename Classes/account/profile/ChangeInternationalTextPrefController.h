#pragma once

// SearchBar.h and SearchDisplayController.h: the table screen base uses them inline.
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <QPointer>

class CustomPickerTableItem;

// Whether the user texts abroad: Yes or No as check-mark rows, stored at each tap as "Y" or
// "N" in "international_text_pref". Its button ends the sign-up wizard once a choice is marked;
// its back button always returns to the sign-up table. Leaving the screen queues a settings
// upload. No address opens it. Main thread only.
class ChangeInternationalTextPrefController : public TableViewController
{
    Q_OBJECT

public:
    explicit ChangeInternationalTextPrefController(QObject *parent = nullptr);

    bool internationalChoiceMade() const { return m_internationalChoiceMade; }
    std::shared_ptr<CustomPickerTableItem> yesItem() const { return m_yes; }
    std::shared_ptr<CustomPickerTableItem> noItem() const { return m_no; }
    StyledButton *saveButton() const { return m_saveButton; }

    void savePref();
    void handleBack();
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;
    bool persistView(QVariantMap &state) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    void layoutTable() override;

private:
    void layoutViews();

    std::shared_ptr<CustomPickerTableItem> m_yes;
    std::shared_ptr<CustomPickerTableItem> m_no;
    QPointer<StyledButton> m_saveButton;
    bool m_internationalChoiceMade = false;
};
