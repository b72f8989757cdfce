#pragma once

#include "platform/ui/tables/TableImageItemCell.h"

#include <memory>

class CustomPickerTableItem;

// The row view of a CustomPickerTableItem: the item's text and picture, and its check state as
// the check-mark accessory with the bundle picture "Checkmark-32.png" and the selected look.
// The cell's state has no storage of its own: setState writes the item's. A cell without an item
// ignores setState. Main thread only.
class CustomPickerTableCell : public TableImageItemCell
{
    Q_OBJECT

public:
    static constexpr int checkImageSize = 20;

    explicit CustomPickerTableCell(QWidget *parent = nullptr);

    std::shared_ptr<CustomPickerTableItem> item() const { return m_item; }
    void setItem(const std::shared_ptr<CustomPickerTableItem> &item) { m_item = item; }

    // Shows the item; the same item again re-applies its check state without refilling the
    // text and picture.
    void setObject(const TableItemPtr &object) override;
    // Writes the item's state and shows it.
    virtual void setState(int state);
    int state() const;

    // Black text, also on the light background of a ticked row.
    QColor textColor() const override;
    QColor highlightedTextColor() const override;
    QColor selectedBackgroundColor() const override;

protected:
    // Shows a check state: accessory, check picture and selected look.
    void showCheckState(bool ticked);

private:
    std::shared_ptr<CustomPickerTableItem> m_item;
};
