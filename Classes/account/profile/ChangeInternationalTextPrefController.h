#pragma once

#include "ChangeProfileItemController.h"

class CustomPickerTableItem;

// Whether the user texts abroad: Yes or No as check-mark rows, stored at each tap as "Y" or
// "N" in "international_text_pref". Its button ends the sign-up wizard once a choice is marked;
// its back button always returns to the sign-up table. Leaving the screen queues a settings
// upload. No address opens it. Main thread only.
class ChangeInternationalTextPrefController : public ChangeProfileItemController
{
    Q_OBJECT

public:
    explicit ChangeInternationalTextPrefController(QObject *parent = nullptr);

    bool internationalChoiceMade() const { return m_internationalChoiceMade; }
    std::shared_ptr<CustomPickerTableItem> yesItem() const { return m_yes; }
    std::shared_ptr<CustomPickerTableItem> noItem() const { return m_no; }

    void savePref();
    void handleBack();
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

protected:
    void loadView() override;
    void viewDidDisappear(bool animated) override;
    int buttonPhoneY() const override { return 160; }
    int buttonTabletY() const override { return 180; }
    // "Sign Up", with an account or without.
    BarButtonItem *makeBackButton() override;

private:
    std::shared_ptr<CustomPickerTableItem> m_yes;
    std::shared_ptr<CustomPickerTableItem> m_no;
    bool m_internationalChoiceMade = false;
};
