#include "ChangeInternationalTextPrefController.h"

#include "ProfileEditorFlow.h"

#include "Classes/compose/pickers/CustomPickerDataSource.h"
#include "Classes/compose/pickers/CustomPickerTableItem.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/styles/StyledButton.h"

using namespace Qt::StringLiterals;

ChangeInternationalTextPrefController::ChangeInternationalTextPrefController(QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent)
{
    setTitle(Localizer::localizedString(u"International Texting"_s));
    setVariableHeightRows(true);
}

bool ChangeInternationalTextPrefController::persistView(QVariantMap &state)
{
    Q_UNUSED(state)
    return false;
}

void ChangeInternationalTextPrefController::loadView()
{
    TableViewController::loadView();
    const QString stored = Settings::sharedInstance().internationalTextPref();
    // The blanks keep the text clear of the check mark, as the rows always looked.
    m_yes = CustomPickerTableItem::itemWithText(u"     "_s + Localizer::localizedString(u"Yes"_s),
                                                stored.startsWith(u'Y') ? 1 : 0);
    m_no = CustomPickerTableItem::itemWithText(u"     "_s + Localizer::localizedString(u"No"_s),
                                               stored.startsWith(u'N') ? 1 : 0);
    m_internationalChoiceMade = m_yes->isTicked() || m_no->isTicked();
    setDataSource(CustomPickerDataSource::dataSourceWithItems(
        {{m_yes, m_no}}, {Localizer::localizedString(u"International Text Preference"_s)}));
    m_saveButton = new StyledButton(tableView());
    m_saveButton->setStylesWithSelector(u"embossedButton:"_s);
    m_saveButton->setTitleForState(Settings::sharedInstance().wizardMode()
                                       ? Localizer::localizedString(u"Next"_s)
                                       : Localizer::localizedString(u"Save Preference"_s),
                                   ControlState::Normal);
    QObject::connect(m_saveButton, &StyledButton::clicked, this, [this] { savePref(); });
    m_saveButton->show();
    layoutViews();
}

void ChangeInternationalTextPrefController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto *back = new BarButtonItem(Localizer::localizedString(u"Sign Up"_s),
                                   BarButtonItem::Style::Bordered, this);
    QObject::connect(back, &BarButtonItem::triggered, this, [this] { handleBack(); });
    navigationItem()->setLeftBarButtonItem(back);
}

void ChangeInternationalTextPrefController::viewDidDisappear(bool animated)
{
    TableViewController::viewDidDisappear(animated);
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
}

void ChangeInternationalTextPrefController::layoutTable()
{
    TableViewController::layoutTable();
    layoutViews();
}

void ChangeInternationalTextPrefController::willAnimateRotationToInterfaceOrientation(
    Orientation orientation, double duration)
{
    TableViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    layoutViews();
}

void ChangeInternationalTextPrefController::layoutViews()
{
    ProfileEditorFlow::placeButton(m_saveButton, tableView(), 160, 180);
}

void ChangeInternationalTextPrefController::handleBack()
{
    ProfileEditorFlow::endWizard(this);
}

void ChangeInternationalTextPrefController::didSelectObject(const TableItemPtr &object,
                                                            const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    const bool yes = object == m_yes;
    if (!yes && object != m_no)
        return;
    const std::shared_ptr<CustomPickerTableItem> &tapped = yes ? m_yes : m_no;
    const std::shared_ptr<CustomPickerTableItem> &other = yes ? m_no : m_yes;
    if (tapped->isTicked()) {
        tapped->setState(0);
        m_internationalChoiceMade = false;
    } else {
        tapped->setState(1);
        other->setState(0);
        m_internationalChoiceMade = true;
        Settings::sharedInstance().setInternationalTextPref(yes ? u"Y"_s : u"N"_s);
    }
    tableView()->reloadData();
}

void ChangeInternationalTextPrefController::savePref()
{
    if (!m_internationalChoiceMade) {
        auto *alert = new AlertView(Localizer::localizedString(u"No Selection"_s),
                                    Localizer::localizedString(u"Please select 'Yes' or 'No'"_s),
                                    nullptr, Localizer::localizedString(u"OK"_s));
        alert->show();
        return;
    }
    ProfileEditorFlow::endWizard(this);
}
