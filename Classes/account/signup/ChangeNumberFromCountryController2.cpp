/*
 * Shows the offered countries as rows built from a list that is fixed at construction, and treats
 * a tap as the final choice. The tap finds its country by row number, rebuilds the rows with the
 * check moved, stores the code and hands over to ProfileEditorFlow. Since row order and list order
 * must agree for this, buildRows goes through the list without skipping an entry.
 */
#include "ChangeNumberFromCountryController2.h"

#include "NumberCountryList.h"

#include "Classes/account/profile/ProfileEditorFlow.h"
#include "Classes/account/settings/SettingsDataSource.h"
#include "Classes/shell/settings/Settings.h"

#include "platform/foundation/Localizer.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/tables/TableImageItem.h"

using namespace Qt::StringLiterals;

ChangeNumberFromCountryController2::ChangeNumberFromCountryController2(QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent),
      m_countries(NumberCountryList::offeredCountries())
{
    setTitle(Localizer::localizedString(u"Zarnik Phone Number"_s));
    setVariableHeightRows(true);
}

QString ChangeNumberFromCountryController2::flagImageURL(const QString &code, bool checked)
{
    // The code is put in lower case to form the image name: "US" gives "flag-us-check.png" when
    // checked and "flag-us.png" otherwise.
    return (checked ? u"bundle://flag-%1-check.png"_s : u"bundle://flag-%1.png"_s)
        .arg(code.toLower());
}

bool ChangeNumberFromCountryController2::persistView(QVariantMap &)
{
    return false;
}

void ChangeNumberFromCountryController2::loadView()
{
    TableViewController::loadView();
    // With no stored code, or one that is not offered, no row matches and the table opens without
    // a check.
    buildRows(Settings::sharedInstance().numberFromCountry());
}

void ChangeNumberFromCountryController2::viewDidLoad()
{
    TableViewController::viewDidLoad();
    // Back always ends the wizard on the first screen, with an account or without.
    m_backButton = ProfileEditorFlow::makeBackButton(this, [this] { handleBack(); });
    navigationItem()->setLeftBarButtonItem(m_backButton);
}

void ChangeNumberFromCountryController2::buildRows(const QString &checkedCode)
{
    QList<TableItemPtr> rows;
    for (const Country &country : std::as_const(m_countries)) {
        // This comparison is exact, letter case included. The list holds upper-case codes, so a
        // stored "us" would leave the US row unchecked.
        const bool checked = country.countryCode() == checkedCode;
        auto row = TableImageItem::itemWithText(country.countryName(),
                                                flagImageURL(country.countryCode(), checked));
        row->setUserInfo(country.countryCode());
        rows.append(row);
    }
    // The check is part of the image address, so moving it means new rows; the whole source is
    // replaced rather than two rows edited.
    setDataSource(SettingsDataSource::dataSourceWithItems({rows}, {QString()}));
}

void ChangeNumberFromCountryController2::didSelectObject(const TableItemPtr &object,
                                                         const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    // The index path is checked against m_countries because it is used there directly as an index;
    // a tap outside the range changes nothing.
    if (atIndexPath.section != 0 || atIndexPath.row < 0 || atIndexPath.row >= m_countries.size())
        return;
    const Country country = m_countries.at(atIndexPath.row);
    // The check moves before the code is saved, because saving also starts leaving this screen.
    buildRows(country.countryCode());
    saveNumberFromCountry(country);
}

void ChangeNumberFromCountryController2::saveNumberFromCountry(const Country &country)
{
    // Stored before finishLastStep, so the next screen can read the new choice.
    Settings::sharedInstance().setNumberFromCountry(country.countryCode());
    ProfileEditorFlow::finishLastStep(this);
}

void ChangeNumberFromCountryController2::handleBack()
{
    ProfileEditorFlow::endWizard(this);
}
