#include "AppPickerViewCell.h"

#include "Classes/shell/screens/AppActionSheetController.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/ViewController.h"

#include <QMouseEvent>

AppPickerViewCell::AppPickerViewCell(QWidget *parent) : TokenView(parent)
{
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.setInterval(kLongPressMs);
    connect(&m_longPressTimer, &QTimer::timeout, this, &AppPickerViewCell::didLongPress);
}

AppPickerViewCell::~AppPickerViewCell()
{
    m_longPressTimer.stop();
    if (m_menu)
        m_menu->deleteLater();
}

void AppPickerViewCell::setLabelForManualEntry(const QString &text)
{
    m_manualEntry = false;
    setLabel(text);
}

AppPickerViewCellDelegate *AppPickerViewCell::delegate() const
{
    return m_delegateToken.expired() ? nullptr : m_delegate;
}

void AppPickerViewCell::setDelegate(AppPickerViewCellDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateToken = delegate ? delegate->lifetimeToken() : std::weak_ptr<void>();
}

void AppPickerViewCell::startLongPressTimer()
{
    m_longPressTimer.start();
}

void AppPickerViewCell::cancelLongPressTimer()
{
    m_longPressTimer.stop();
}

QWidget *AppPickerViewCell::topScreenView() const
{
    ViewController *top = Navigator::sharedInstance().topViewController();
    if (!top || !top->isViewLoaded())
        return nullptr;
    QWidget *view = top->view();
    return view && view->isAncestorOf(this) ? view : nullptr;
}

void AppPickerViewCell::didLongPress()
{
    cancelLongPressTimer();
    QWidget *view = topScreenView();
    if (!view || !m_manualEntry)
        return;
    m_eatTouches = true;
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new AppActionSheetController(Localizer::localizedString(QStringLiteral("Recipient")),
                                          this, this);
    m_addToContactsButtonId =
        m_menu->addButtonWithTitle(Localizer::localizedString(QStringLiteral("Add to Contacts")));
    m_menu->addCancelButtonWithTitle(Localizer::localizedString(QStringLiteral("Cancel")));
    m_menu->showInView(view, true);
}

bool AppPickerViewCell::actionSheetControllerDidDismissWithButtonIndex(
    AppActionSheetController *controller, int buttonIndex, const QString &URL)
{
    Q_UNUSED(URL)
    m_eatTouches = false;
    if (!controller)
        return false;
    if (controller == m_menu)
        m_menu = nullptr;
    controller->deleteLater();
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

void AppPickerViewCell::mousePressEvent(QMouseEvent *event)
{
    startLongPressTimer();
    if (m_eatTouches)
        event->accept();
    else
        TokenView::mousePressEvent(event);
}

void AppPickerViewCell::mouseMoveEvent(QMouseEvent *event)
{
    if (m_eatTouches)
        event->accept();
    else
        TokenView::mouseMoveEvent(event);
}

void AppPickerViewCell::mouseReleaseEvent(QMouseEvent *event)
{
    cancelLongPressTimer();
    if (m_eatTouches)
        event->accept();
    else
        TokenView::mouseReleaseEvent(event);
}
