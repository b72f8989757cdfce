/*
 * Lets the user mark Male, Female or neither and keeps the answer in Settings as one letter.
 * Loading the view turns the stored letter into row marks; a tap on a row goes through the base's
 * tickOneOfTwo and may store a new letter; the save button reports the change and lets
 * ProfileEditorFlow choose the next screen. m_genderChoiceMade carries the state of the marks from
 * the last tap to the save.
 */
#include "ChangeGenderController.h"

#include "ProfileEditorFlow.h"

#include "Classes/compose/pickers/CustomPickerDataSource.h"
#include "Classes/compose/pickers/CustomPickerTableItem.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Localizer.h"

using namespace Qt::StringLiterals;

ChangeGenderController::ChangeGenderController(QObject *parent)
    : ChangeProfileItemController(parent)
{
    setTitle(Localizer::localizedString(u"Gender"_s));
}

void ChangeGenderController::loadView()
{
    ChangeProfileItemController::loadView();
    Settings &settings = Settings::sharedInstance();
    // Settled before the rows are built: "U" matches neither letter tested below, so both rows
    // start unmarked.
    if (settings.gender().isEmpty())
        settings.setGender(u"U"_s);
    const QString stored = settings.gender();
    m_male = CustomPickerTableItem::itemWithText(Localizer::localizedString(u"Male"_s),
                                                 stored.startsWith(u'M') ? 1 : 0);
    m_female = CustomPickerTableItem::itemWithText(Localizer::localizedString(u"Female"_s),
                                                   stored.startsWith(u'F') ? 1 : 0);
    m_genderChoiceMade = m_male->isTicked() || m_female->isTicked();
    setDataSource(CustomPickerDataSource::dataSourceWithItems(
        {{m_male, m_female}}, {Localizer::localizedString(u"Gender"_s)}));
    makeSaveButton(settings.wizardMode() ? Localizer::localizedString(u"Next"_s)
                                         : Localizer::localizedString(u"Save Gender"_s),
                   [this] { saveGender(); });
    layoutViews();
}

void ChangeGenderController::didSelectObject(const TableItemPtr &object,
                                             const IndexPath &atIndexPath)
{
    ChangeProfileItemController::didSelectObject(object, atIndexPath);
    const bool male = object == m_male;
    if (!male && object != m_female)
        return;
    // Unmarking leaves what is stored until the save.
    m_genderChoiceMade = tickOneOfTwo(male ? m_male : m_female, male ? m_female : m_male);
    // With "M" stored, a tap on Female stores "F" here. A second tap on Female unmarks it, and "F"
    // stays stored until saveGender replaces it with "U".
    if (m_genderChoiceMade)
        Settings::sharedInstance().setGender(male ? u"M"_s : u"F"_s);
}

void ChangeGenderController::saveGender()
{
    if (!m_genderChoiceMade)
        Settings::sharedInstance().setGender(u"U"_s);
    ProfileEditorFlow::recordUpdate(u"Gender"_s);
    ProfileEditorFlow::uploadIfAccountExists();
    ProfileEditorFlow::continueAfterSave(this, ProfileEditorFlow::kZipcodeURL);
}
