#pragma once

#include "Classes/shell/text/Country.h"

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <QPointer>

// The "Phone Number" country choice ("tt://changeNumberFromCountry", mapped by the sign-up table):
// one row per country the service offers, with its flag, the chosen one's flag carrying a check.
// Choosing a row stores its code as `numberFromCountry`, which the next registration sends; in
// the wizard it ends wizard mode and returns to the sign-up table, otherwise it goes back one
// screen. No request is sent from here.
//
// Main thread only.
class ChangeNumberFromCountryController2 : public TableViewController
{
    Q_OBJECT

public:
    explicit ChangeNumberFromCountryController2(QObject *parent = nullptr);

    QList<Country> countries() const { return m_countries; }
    void saveNumberFromCountry(const Country &country);
    void handleBack();

    bool persistView(QVariantMap &state) override;
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

    BarButtonItem *backButton() const { return m_backButton; }

    static QString flagImageURL(const QString &code, bool checked);

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void buildRows(const QString &checkedCode);

    QList<Country> m_countries;
    QPointer<BarButtonItem> m_backButton;
};
