#pragma once

#include "platform/ui/app/DelegateLifetime.h"

#include <QString>

class PickerView;
class QWidget;

// What a picker's rows look like and what the user chose. A row shows the view the delegate
// makes when it makes one, else its title. Every operation is optional.
class PickerViewDelegate : public DelegateLifetime
{
public:
    virtual QString pickerViewTitleForRow(PickerView *pickerView, int row, int forComponent)
    {
        Q_UNUSED(pickerView)
        Q_UNUSED(row)
        Q_UNUSED(forComponent)
        return QString();
    }
    // A view for the row, or nullptr for a titled row; the picker takes ownership.
    virtual QWidget *pickerViewViewForRow(PickerView *pickerView, int row, int forComponent)
    {
        Q_UNUSED(pickerView)
        Q_UNUSED(row)
        Q_UNUSED(forComponent)
        return nullptr;
    }
    // 0 shares the width equally.
    virtual int pickerViewWidthForComponent(PickerView *pickerView, int component)
    {
        Q_UNUSED(pickerView)
        Q_UNUSED(component)
        return 0;
    }
    // 0 keeps the standard row height.
    virtual int pickerViewRowHeightForComponent(PickerView *pickerView, int component)
    {
        Q_UNUSED(pickerView)
        Q_UNUSED(component)
        return 0;
    }
    // A row that cannot be chosen now is drawn grey; the owner puts the wheel back when the user
    // turns it there.
    virtual bool pickerViewIsRowEnabled(PickerView *pickerView, int row, int forComponent)
    {
        Q_UNUSED(pickerView)
        Q_UNUSED(row)
        Q_UNUSED(forComponent)
        return true;
    }
    // The user's turn of a wheel came to rest on another row (not called for selectRow in code).
    virtual void pickerViewDidSelectRow(PickerView *pickerView, int row, int inComponent)
    {
        Q_UNUSED(pickerView)
        Q_UNUSED(row)
        Q_UNUSED(inComponent)
    }
};
