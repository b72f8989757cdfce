#pragma once

#include "platform/ui/app/DelegateLifetime.h"

class PickerView;

// How many wheels a picker has and how many rows each holds.
class PickerViewDataSource : public DelegateLifetime
{
public:
    virtual int numberOfComponentsInPickerView(PickerView *pickerView) = 0;
    virtual int pickerViewNumberOfRowsInComponent(PickerView *pickerView, int component) = 0;
};
