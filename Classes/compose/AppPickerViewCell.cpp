/*
 * Turns a long hold on a recipient token into an action code for its delegate. The LongPress child
 * reports the hold, the token opens a sheet if it is marked as a manual entry, and the sheet's
 * dismissal comes back here with a button index that is mapped to an action. The label setters
 * share that mark, so they decide whether a hold offers anything.
 */
#include "AppPickerViewCell.h"

#include "Classes/shell/screens/AppActionSheetController.h"
#include "platform/foundation/Localizer.h"

AppPickerViewCell::AppPickerViewCell(QWidget *parent) : TokenView(parent)
{
    m_longPress = new LongPress(this);
    connect(m_longPress, &LongPress::held, this, &AppPickerViewCell::didLongPress);
}

AppPickerViewCell::~AppPickerViewCell() = default;

void AppPickerViewCell::setLabelForManualEntry(const QString &text)
{
    // The found flag is not cleared in this class, so a later setStoredLabel returns early and
    // cannot bring the manual mark back.
    m_manualEntry = false;
    m_personFound = true;
    setLabel(text);
}

void AppPickerViewCell::setStoredLabel(const QString &text, bool manualEntry)
{
    if (m_personFound)
        return;
    m_manualEntry = manualEntry;
    setLabel(text);
}

AppPickerViewCellDelegate *AppPickerViewCell::delegate() const
{
    return m_delegate.get();
}

void AppPickerViewCell::setDelegate(AppPickerViewCellDelegate *delegate)
{
    m_delegate.set(delegate);
}

AppActionSheetController *AppPickerViewCell::menu() const
{
    return qobject_cast<AppActionSheetController *>(m_longPress->menu());
}

void AppPickerViewCell::didLongPress()
{
    m_longPress->cancel();
    QWidget *view = m_longPress->topScreenView();
    if (!view || !m_manualEntry)
        return;
    auto *menu = new AppActionSheetController(
        Localizer::localizedString(QStringLiteral("Recipient")), this, this);
    // The index is kept because the dismissal reports a bare number to compare with it.
    m_addToContactsButtonId =
        menu->addButtonWithTitle(Localizer::localizedString(QStringLiteral("Add to Contacts")));
    menu->addCancelButtonWithTitle(Localizer::localizedString(QStringLiteral("Cancel")));
    m_longPress->showMenu(menu);
    menu->showInView(view, true);
}

bool AppPickerViewCell::actionSheetControllerDidDismissWithButtonIndex(
    AppActionSheetController *controller, int buttonIndex, const QString &URL)
{
    Q_UNUSED(URL)
    m_longPress->menuClosed(controller);
    if (!controller)
        return false;
    // Index -1 has to be stopped here: m_contactInfoButtonId is -1 too and would otherwise match,
    // sending ShowContact.
    if (controller->title() != Localizer::localizedString(QStringLiteral("Recipient")) ||
        buttonIndex < 0 || buttonIndex >= controller->numberOfButtons() ||
        buttonIndex == controller->cancelButtonIndex())
        return false;
    int action = 0;
    if (buttonIndex == m_addToContactsButtonId)
        action = AddToContacts;
    else if (buttonIndex == m_contactInfoButtonId)
        action = ShowContact;
    if (action == 0)
        return false;
    if (AppPickerViewCellDelegate *target = delegate())
        target->pickerCellDoAction(this, action);
    return false;
}
