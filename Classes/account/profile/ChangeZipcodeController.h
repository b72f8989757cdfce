#pragma once

// SearchBar.h and SearchDisplayController.h: the table screen base uses them inline.
#include "Classes/shell/text/Countries.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/PickerViewDataSource.h"
#include "platform/ui/controls/PickerViewDelegate.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableTextFieldItem.h"
#include "platform/ui/tables/TableViewController.h"
#include "platform/ui/text/TextFieldDelegate.h"

#include <QPointer>

// The location editor ("tt://changeZipcode"), in two phases on one screen. First a wheel of
// every country, named in the current language and sorted for it; a hidden field holds the
// keyboard, and typing the start of a name turns the wheel there ("U" goes to the United
// States). Return confirms the country and shows the zip-code field; return there, or the save
// button outside the sign-up wizard, saves. With an account the local dialing code follows the
// country and the settings are uploaded. In the wizard the number's country comes next when the
// service offers a choice; otherwise the wizard ends. Main thread only.
class ChangeZipcodeController : public TableViewController,
                                public PickerViewDataSource,
                                public PickerViewDelegate,
                                public TextFieldDelegate
{
    Q_OBJECT

public:
    // What an empty zip code is stored as.
    static const QString kDefaultZipcode;
    static const QString kDefaultCountryCode;

    explicit ChangeZipcodeController(QObject *parent = nullptr);

    const QList<Country> &countryArray() const { return m_countryArray; }
    int indexOfDefaultCountry() const { return m_indexOfDefaultCountry; }
    bool showCountryWheel() const { return m_showCountryWheel; }
    PickerView *pickerView() const { return m_pickerView; }
    std::shared_ptr<TableTextFieldItem> zipcodeItem() const { return m_zipcode; }
    StyledButton *saveButton() const { return m_saveButton; }

    // The first row whose name begins with `text` (letter case counts), or -1.
    int indexForCountryNameStartingWith(const QString &text) const;
    // The first row whose ISO code contains `text`, ignoring letter case, or -1 (also for an
    // empty text).
    int indexForCountryCode(const QString &text) const;

    // The localized alert message for a zip code of `country`, or an empty text when it is
    // valid: 3 to 14 letters, digits, blanks or hyphens, and only digits, blanks and hyphens
    // where the country's codes are numbers.
    static QString zipcodeFault(const QString &zipcode, const QString &countryCode);
    // Whether the country's postal codes are digits.
    static bool countryWantsDigits(const QString &countryCode);

    // Fills an empty field with the default and answers whether the zip code may be saved
    // (showing the alert when not).
    bool validateZipcode();
    void saveZipcode();
    void handleBack();

    // The type-ahead of the wheel phase.
    void textFieldDidChange();
    bool textFieldShouldReturn(TextField *field) override;

    int numberOfComponentsInPickerView(PickerView *pickerView) override;
    int pickerViewNumberOfRowsInComponent(PickerView *pickerView, int component) override;
    QString pickerViewTitleForRow(PickerView *pickerView, int row, int forComponent) override;

    bool persistView(QVariantMap &state) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void layoutTable() override;

private:
    void layoutViews();
    void placeViews();
    // The ISO code of the wheel's row, or an empty text without countries.
    QString selectedCountryCode() const;
    // The stored zip code, or the field's text in the zip phase.
    QString zipcodeToSave() const;

    Countries m_countries;
    QList<Country> m_countryArray;
    int m_indexOfDefaultCountry = 0;
    bool m_showCountryWheel = true;
    QPointer<PickerView> m_pickerView;
    std::shared_ptr<TableTextFieldItem> m_zipcode;
    QPointer<StyledButton> m_saveButton;
};
