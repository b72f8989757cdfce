#pragma once

#include "Classes/shell/text/Country.h"

#include "platform/ui/controls/PickerViewDataSource.h"
#include "platform/ui/controls/PickerViewDelegate.h"

#include <QList>
#include <QString>

// The one wheel of the older number-country screen: a row view per country, in list order,
// titled with the country's name.
class NumberPickerDataSource : public PickerViewDataSource, public PickerViewDelegate
{
public:
    explicit NumberPickerDataSource(const QList<Country> &countries);

    QStringList titles() const { return m_titles; }

    int numberOfComponentsInPickerView(PickerView *pickerView) override;
    int pickerViewNumberOfRowsInComponent(PickerView *pickerView, int component) override;
    QString pickerViewTitleForRow(PickerView *pickerView, int row, int forComponent) override;
    QWidget *pickerViewViewForRow(PickerView *pickerView, int row, int forComponent) override;
    int pickerViewWidthForComponent(PickerView *pickerView, int component) override;
    int pickerViewRowHeightForComponent(PickerView *pickerView, int component) override;

private:
    QStringList m_titles;
};
