#include "ChangeNumberFromCountryController2.h"

#include "NumberCountryList.h"
#include "SignUpTableTypes.h"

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
    buildRows(Settings::sharedInstance().numberFromCountry());
}

void ChangeNumberFromCountryController2::viewDidLoad()
{
    TableViewController::viewDidLoad();
    const bool hasAccount = !Settings::sharedInstance().teravoxPhoneNumber().isEmpty();
    m_backButton = new BarButtonItem(hasAccount ? Localizer::localizedString(u"Profile Info"_s)
                                                : Localizer::localizedString(u"Sign Up"_s),
                                     BarButtonItem::Style::Bordered, this);
    connect(m_backButton, &BarButtonItem::triggered, this,
            &ChangeNumberFromCountryController2::handleBack);
    navigationItem()->setLeftBarButtonItem(m_backButton);
}

void ChangeNumberFromCountryController2::buildRows(const QString &checkedCode)
{
    QList<TableItemPtr> rows;
    for (const Country &country : std::as_const(m_countries)) {
        const bool checked = country.countryCode() == checkedCode;
        auto row = TableImageItem::itemWithText(country.countryName(),
                                                flagImageURL(country.countryCode(), checked));
        row->setUserInfo(country.countryCode());
        rows.append(row);
    }
    setDataSource(SignUpDataSource::dataSourceWithItems({rows}, {QString()}));
}

void ChangeNumberFromCountryController2::didSelectObject(const TableItemPtr &object,
                                                         const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    if (atIndexPath.section != 0 || atIndexPath.row < 0 || atIndexPath.row >= m_countries.size())
        return;
    const Country country = m_countries.at(atIndexPath.row);
    buildRows(country.countryCode());
    saveNumberFromCountry(country);
}

void ChangeNumberFromCountryController2::saveNumberFromCountry(const Country &country)
{
    Settings &settings = Settings::sharedInstance();
    settings.setNumberFromCountry(country.countryCode());
    NavigationController *navigation = navigationController();
    if (settings.wizardMode()) {
        settings.setWizardMode(false);
        if (navigation)
            navigation->popToRootViewControllerAnimated(true);
    } else if (navigation) {
        navigation->popViewControllerAnimated(true);
    }
}

void ChangeNumberFromCountryController2::handleBack()
{
    Settings::sharedInstance().setWizardMode(false);
    if (NavigationController *navigation = navigationController())
        navigation->popToRootViewControllerAnimated(true);
}
