/*
 * Asks a yes-or-no question with two check-mark rows and writes the answer to Settings as the rows
 * are tapped. The button therefore has nothing left to store: it only checks that a row is marked
 * and then ends the wizard, as the back button does without the check. The upload hangs on the
 * screen's disappearance, not on either button.
 */
#include "ChangeInternationalTextPrefController.h"

#include "ProfileEditorFlow.h"

#include "Classes/compose/pickers/CustomPickerDataSource.h"
#include "Classes/compose/pickers/CustomPickerTableItem.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/BarButtonItem.h"

using namespace Qt::StringLiterals;

ChangeInternationalTextPrefController::ChangeInternationalTextPrefController(QObject *parent)
    : ChangeProfileItemController(parent)
{
    setTitle(Localizer::localizedString(u"International Texting"_s));
}

void ChangeInternationalTextPrefController::loadView()
{
    ChangeProfileItemController::loadView();
    const QString stored = Settings::sharedInstance().internationalTextPref();
    // The blanks keep the text clear of the check mark, as the rows always looked.
    m_yes = CustomPickerTableItem::itemWithText(u"     "_s + Localizer::localizedString(u"Yes"_s),
                                                stored.startsWith(u'Y') ? 1 : 0);
    m_no = CustomPickerTableItem::itemWithText(u"     "_s + Localizer::localizedString(u"No"_s),
                                               stored.startsWith(u'N') ? 1 : 0);
    // A stored text that starts with neither "Y" nor "N", an empty one included, leaves both rows
    // unmarked, and savePref then refuses until one is tapped.
    m_internationalChoiceMade = m_yes->isTicked() || m_no->isTicked();
    setDataSource(CustomPickerDataSource::dataSourceWithItems(
        {{m_yes, m_no}}, {Localizer::localizedString(u"International Text Preference"_s)}));
    makeSaveButton(Settings::sharedInstance().wizardMode()
                       ? Localizer::localizedString(u"Next"_s)
                       : Localizer::localizedString(u"Save Preference"_s),
                   [this] { savePref(); });
    layoutViews();
}

BarButtonItem *ChangeInternationalTextPrefController::makeBackButton()
{
    auto *back = new BarButtonItem(Localizer::localizedString(u"Sign Up"_s),
                                   BarButtonItem::Style::Bordered, this);
    // The lambda is bound to this class's handleBack, which hides the base's non-virtual one. A
    // call through a base pointer would run the base's version instead.
    QObject::connect(back, &BarButtonItem::triggered, this, [this] { handleBack(); });
    return back;
}

// Both ways out only call endWizard, and taps only write to Settings, so this is the one place in
// the class that queues the change for upload.
void ChangeInternationalTextPrefController::viewDidDisappear(bool animated)
{
    ChangeProfileItemController::viewDidDisappear(animated);
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
}

void ChangeInternationalTextPrefController::handleBack()
{
    ProfileEditorFlow::endWizard(this);
}

void ChangeInternationalTextPrefController::didSelectObject(const TableItemPtr &object,
                                                            const IndexPath &atIndexPath)
{
    ChangeProfileItemController::didSelectObject(object, atIndexPath);
    const bool yes = object == m_yes;
    if (!yes && object != m_no)
        return;
    // True only when the tap left a row marked. Unmarking writes nothing, so the earlier letter
    // remains in Settings while savePref refuses to go on.
    m_internationalChoiceMade = tickOneOfTwo(yes ? m_yes : m_no, yes ? m_no : m_yes);
    if (m_internationalChoiceMade)
        Settings::sharedInstance().setInternationalTextPref(yes ? u"Y"_s : u"N"_s);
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
