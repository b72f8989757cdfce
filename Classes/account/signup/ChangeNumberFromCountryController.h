#pragma once

#include "NumberPickerDataSource.h"

#include "Classes/shell/text/Country.h"

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextFieldDelegate.h"

#include <QPointer>

#include <memory>

// The older form of the number-country choice: the offered countries on a wheel, steered by
// typing their first letters into a concealed field; Return (or the save button outside the
// wizard) stores the selected country as `numberFromCountry`. Without any offered country it
// says so and returns to the first screen. No address maps it.
//
// Main thread only.
class ChangeNumberFromCountryController : public TableViewController, public TextFieldDelegate
{
    Q_OBJECT

public:
    explicit ChangeNumberFromCountryController(QObject *parent = nullptr);
    ~ChangeNumberFromCountryController() override;

    QList<Country> countryArray() const { return m_countries; }
    int indexOfUnitedStates() const { return m_indexOfUnitedStates; }
    bool showCountryWheel() const { return !m_countries.isEmpty(); }
    PickerView *pickerView() const { return m_pickerView; }
    TextField *dummyTextField() const { return m_dummyTextField; }
    BarButtonItem *backButton() const { return m_backButton; }

    void saveNumberFromCountry();
    void handleBack();
    void textFieldDidChange();
    bool textFieldShouldReturn(TextField *field) override;

    bool persistView(QVariantMap &state) override;
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void returnToFirstScreen();

    QList<Country> m_countries;
    int m_indexOfUnitedStates = 0;
    std::unique_ptr<NumberPickerDataSource> m_pickerSource;
    TableItemPtr m_saveItem;
    QPointer<PickerView> m_pickerView;
    QPointer<TextField> m_dummyTextField;
    QPointer<BarButtonItem> m_backButton;
    bool m_saidNoCountries = false;
};
