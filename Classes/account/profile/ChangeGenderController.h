#pragma once

#include "ChangeProfileItemController.h"

class CustomPickerTableItem;

// The gender editor ("tt://changeGender"): Male and Female as check-mark rows. A tap on an
// unmarked option stores it at once; a tap on the marked one unmarks it, and saving without a
// mark stores "U". Opening the editor with no stored gender stores "U". Saving never refuses;
// in the sign-up wizard it opens the location editor. Main thread only.
class ChangeGenderController : public ChangeProfileItemController
{
    Q_OBJECT

public:
    explicit ChangeGenderController(QObject *parent = nullptr);

    bool genderChoiceMade() const { return m_genderChoiceMade; }
    std::shared_ptr<CustomPickerTableItem> maleItem() const { return m_male; }
    std::shared_ptr<CustomPickerTableItem> femaleItem() const { return m_female; }

    void saveGender();
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

protected:
    void loadView() override;
    int buttonPhoneY() const override { return 200; }
    int buttonTabletY() const override { return 200; }

private:
    std::shared_ptr<CustomPickerTableItem> m_male;
    std::shared_ptr<CustomPickerTableItem> m_female;
    bool m_genderChoiceMade = false;
};
