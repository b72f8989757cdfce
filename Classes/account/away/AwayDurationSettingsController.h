#pragma once

#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/PickerViewDataSource.h"
#include "platform/ui/controls/PickerViewDelegate.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>

#include <utility>

// The away duration screen ("tt://changeAwayDuration", mapped by the away screen while it
// lives): two wheels, 0 to 12 hours and 0, 15, 30 or 45 minutes from now, and a button that
// stores the duration ("2.25" for two hours and a quarter, "0.0" for no end), its start time
// and the flag that makes the next settings upload send it, then goes back.
//
// The wheels start at the stored duration; a stored value that is not one the wheels can show
// (not a number, over 12 hours, an odd fraction) starts them at 0 hours 0 minutes. What the
// button saves is what the wheels show, whichever of them the user turned.
class AwayDurationSettingsController : public TableViewController,
                                       public PickerViewDataSource,
                                       public PickerViewDelegate
{
    Q_OBJECT

public:
    static constexpr int kMaxHours = 12;

    AwayDurationSettingsController();
    ~AwayDurationSettingsController() override;

    // The wheel rows (hours, minutes) for a stored duration; (0, 0) for one the wheels cannot
    // show.
    static std::pair<int, int> rowsForDuration(const QString &duration);

    QStringList hours() const { return m_hours; }
    QStringList minutes() const { return m_minutes; }
    QString chosenAwayHours() const { return m_chosenAwayHours; }
    QString chosenAwayMinutes() const { return m_chosenAwayMinutes; }
    PickerView *pickerView() const { return m_pickerView; }
    StyledButton *saveButton() const { return m_saveButton; }

    void saveAwayDuration();

    // PickerViewDataSource and PickerViewDelegate
    int numberOfComponentsInPickerView(PickerView *pickerView) override;
    int pickerViewNumberOfRowsInComponent(PickerView *pickerView, int component) override;
    QString pickerViewTitleForRow(PickerView *pickerView, int row, int forComponent) override;
    void pickerViewDidSelectRow(PickerView *pickerView, int row, int inComponent) override;

    bool persistView(QVariantMap &state) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;

protected:
    void createModel() override;
    void loadView() override;
    void layoutTable() override;

private:
    void layoutViews();
    void layoutForOrientation(Orientation orientation);
    void chooseRow(int row, int component);
    void dismiss();

    QStringList m_hours;
    QStringList m_minutes;
    QString m_chosenAwayHours;
    QString m_chosenAwayMinutes;
    QPointer<PickerView> m_pickerView;
    QPointer<StyledButton> m_saveButton;
    QPointer<QLabel> m_headingLabel;
};
