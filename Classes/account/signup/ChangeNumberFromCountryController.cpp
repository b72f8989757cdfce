/*
 * Keeps one country list, fixed at construction, and works with it by row number: the wheel's
 * source, the type-ahead and the save step all use the same index. Typing in the field moves the
 * wheel, and nothing is stored until Return or the save row reads the wheel's current row. Storing
 * and leaving go together in saveNumberFromCountry, which then hands over to ProfileEditorFlow.
 * With an empty list, the typing and saving paths do nothing, and the first appearance shows an
 * alert and pops to the root.
 */
#include "ChangeNumberFromCountryController.h"

#include "NumberCountryList.h"

#include "Classes/account/profile/ProfileEditorFlow.h"
#include "Classes/account/settings/SettingsDataSource.h"
#include "Classes/shell/settings/Settings.h"

#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/tables/TableButtonItem.h"
#include "platform/ui/tables/TableControlItem.h"
#include "platform/ui/text/TextField.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kNumberWheelHeight = 216;

} // namespace

ChangeNumberFromCountryController::ChangeNumberFromCountryController(QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent),
      m_countries(NumberCountryList::offeredCountries())
{
    setTitle(Localizer::localizedString(u"Zarnik Number Locale"_s));
    const qsizetype us = NumberCountryList::indexForCountryCode(m_countries, u"US"_s);
    // Without a US entry the default is row 0. For an empty list that row does not exist, so the
    // code that uses this index checks for an empty list first.
    m_indexOfUnitedStates = us < 0 ? 0 : int(us);
    // The source copies the names in list order, so row n of the wheel is m_countries.at(n).
    // Reordering or filtering the list later would break that match.
    m_pickerSource = std::make_unique<NumberPickerDataSource>(m_countries);
}

// Members are destroyed before the base class, so the picker source would be freed while the wheel
// might still live in the table's header. Deleting the wheel in the body avoids that order; if it
// has already gone, the QPointer is null and the delete does nothing.
ChangeNumberFromCountryController::~ChangeNumberFromCountryController()
{
    // The wheel asks its source while it goes; it goes first.
    delete m_pickerView.data();
}

bool ChangeNumberFromCountryController::persistView(QVariantMap &)
{
    return false;
}

void ChangeNumberFromCountryController::loadView()
{
    TableViewController::loadView();
    const bool wizard = Settings::sharedInstance().wizardMode();

    m_pickerView = new PickerView();
    m_pickerView->setShowsSelectionIndicator(true);
    // The wheel gets plain pointers to one object that serves as both data source and delegate;
    // m_pickerSource keeps the ownership.
    m_pickerView->setDataSource(m_pickerSource.get());
    m_pickerView->setDelegate(m_pickerSource.get());
    m_pickerView->resize(view()->width(), kNumberWheelHeight);
    m_pickerView->setFixedHeight(kNumberWheelHeight);
    tableView()->setTableHeaderView(m_pickerView);

    m_dummyTextField = new TextField();
    m_dummyTextField->setPlaceholder(Localizer::localizedString(u"Enter Zip/Postal Code"_s));
    m_dummyTextField->setAutocapitalizationType(
        TextInputTraits::AutocapitalizationType::AllCharacters);
    m_dummyTextField->setReturnKeyType(wizard ? TextInputTraits::ReturnKeyType::Next
                                              : TextInputTraits::ReturnKeyType::Done);
    m_dummyTextField->setConcealed(true);
    m_dummyTextField->setDelegate(this);
    connect(m_dummyTextField, &TextField::editingChanged, this,
            &ChangeNumberFromCountryController::textFieldDidChange);

    QList<QList<TableItemPtr>> sections{
        {TableControlItem::itemWithCaption(QString(), m_dummyTextField)}};
    QStringList titles{Localizer::localizedString(u"Zip/Postal Code"_s)};
    // In the wizard there is no save row and m_saveItem stays null, which leaves the Return key as
    // the way to save.
    if (!wizard) {
        m_saveItem = TableButtonItem::itemWithText(Localizer::localizedString(u"Save Location"_s));
        sections.append({m_saveItem});
        // Titles pair with sections by position, so the save section needs an entry even without a
        // heading.
        titles.append(QString());
    }
    setDataSource(SettingsDataSource::dataSourceWithItems(sections, titles));

    if (!m_countries.isEmpty()) {
        const Settings &settings = Settings::sharedInstance();
        // The opening selection follows the country in the settings, not an earlier
        // numberFromCountry. An empty code, or one without a match in the list, gives -1 and falls
        // back to the default row.
        const qsizetype stored =
            NumberCountryList::indexForCountryCode(m_countries, settings.country());
        m_pickerView->selectRow(stored < 0 ? m_indexOfUnitedStates : int(stored), 0, false);
    }
}

void ChangeNumberFromCountryController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    // Back always ends the wizard on the first screen, with an account or without.
    m_backButton = ProfileEditorFlow::makeBackButton(this, [this] { handleBack(); });
    navigationItem()->setLeftBarButtonItem(m_backButton);
}

void ChangeNumberFromCountryController::viewDidAppear(bool animated)
{
    TableViewController::viewDidAppear(animated);
    if (m_countries.isEmpty()) {
        // The flag limits the alert and the pop to one time per controller, however often the view
        // appears.
        if (m_saidNoCountries)
            return;
        m_saidNoCountries = true;
        auto *alert = new AlertView(Localizer::localizedString(u"oops"_s),
                                    Localizer::localizedString(u"Only US Numbers Available"_s),
                                    nullptr, Localizer::localizedString(u"OK"_s));
        alert->show();
        returnToFirstScreen();
        return;
    }
    if (m_dummyTextField)
        m_dummyTextField->becomeFirstResponder();
}

void ChangeNumberFromCountryController::textFieldDidChange()
{
    if (!m_dummyTextField || !m_pickerView || m_countries.isEmpty())
        return;
    // The whole field is judged on each edit. With France offered and no earlier name starting
    // alike, "F" already selects it and clears the field, so the next letter begins a new search.
    const auto step =
        NumberCountryList::typeAhead(m_countries, m_dummyTextField->text(), m_indexOfUnitedStates);
    if (step.row >= 0)
        m_pickerView->selectRow(int(step.row), 0, true);
    // Should clearing count as an edit and lead back here, the empty text gives neither a row nor
    // a clear, so it goes no further.
    if (step.clearField)
        m_dummyTextField->setText(QString());
}

bool ChangeNumberFromCountryController::textFieldShouldReturn(TextField *)
{
    saveNumberFromCountry();
    return false;
}

void ChangeNumberFromCountryController::didSelectObject(const TableItemPtr &object,
                                                        const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    // The null test matters in the wizard: m_saveItem is null there, and a null object would
    // otherwise compare equal and save.
    if (object && object == m_saveItem)
        saveNumberFromCountry();
}

void ChangeNumberFromCountryController::saveNumberFromCountry()
{
    if (!m_pickerView || m_countries.isEmpty())
        return;
    // The wheel's answer is checked against the list before it is used as an index, so a negative
    // or too large row stores nothing and keeps the screen open.
    const int row = m_pickerView->selectedRowInComponent(0);
    if (row < 0 || row >= m_countries.size())
        return;
    // The choice is written before the flow moves on, so whatever comes next can already read it.
    Settings::sharedInstance().setNumberFromCountry(m_countries.at(row).countryCode());
    ProfileEditorFlow::finishLastStep(this);
}

void ChangeNumberFromCountryController::handleBack()
{
    ProfileEditorFlow::endWizard(this);
}

void ChangeNumberFromCountryController::returnToFirstScreen()
{
    // Outside a navigation controller there is no stack to pop, and the call does nothing.
    if (NavigationController *navigation = navigationController())
        navigation->popToRootViewControllerAnimated(true);
}
