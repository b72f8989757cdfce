/*
 * Builds a bottom sheet on top of the shared dialog base, which keeps the buttons and handles
 * presentation. The constructor fixes the button order, and with it the indexes that layoutPanel()
 * uses for styling and that the delegate later receives. Clicks and dismissals reach the delegate
 * through a weak reference, so they are dropped once it is gone.
 */
#include "ActionSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ActionSheet::ActionSheet(const QString &title, ActionSheetDelegate *delegate,
                         const QString &cancelButtonTitle, const QString &destructiveButtonTitle,
                         const QStringList &otherButtonTitles)
    : DialogView(title)
{
    setDelegate(delegate);
    // Null, not empty, means no such button: an empty but non-null title still adds one. With a
    // destructive title, two others and a cancel title, the indexes are 0, 1 and 2, and 3. Without
    // the destructive one the others start at 0 and its index stays -1.
    if (!destructiveButtonTitle.isNull())
        m_destructiveButtonIndex = addButtonWithTitle(destructiveButtonTitle);
    for (const QString &other : otherButtonTitles)
        addButtonWithTitle(other);
    if (!cancelButtonTitle.isNull())
        setCancelButtonIndex(addButtonWithTitle(cancelButtonTitle));
}

ActionSheetDelegate *ActionSheet::delegate() const
{
    return m_delegate.get();
}

void ActionSheet::setDelegate(ActionSheetDelegate *delegate)
{
    m_delegate.set(delegate);
}

void ActionSheet::showInView(QWidget *view)
{
    Q_UNUSED(view)
    present();
}

QList<ActionSheet *> ActionSheet::visibleActionSheets()
{
    QList<ActionSheet *> sheets;
    for (DialogView *dialog : visibleDialogs()) {
        if (auto *sheet = qobject_cast<ActionSheet *>(dialog))
            sheets.append(sheet);
    }
    return sheets;
}

ActionSheet *ActionSheet::visibleActionSheet()
{
    const QList<ActionSheet *> sheets = visibleActionSheets();
    // When several sheets are up, the last one in visibleDialogs() order is returned.
    return sheets.isEmpty() ? nullptr : sheets.last();
}

void ActionSheet::layoutPanel(QWidget *panel, const QList<QPushButton *> &buttons)
{
    // Lets a plain QWidget paint the background given in the style sheet.
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("#DialogPanel{background:rgba(40,40,40,235);}"
                       "QLabel{color:#ddd;background:transparent;}"
                       "QPushButton{color:black;font-weight:bold;font-size:15px;background:#eee;"
                       "border:1px solid #555;border-radius:8px;padding:10px;}"
                       "QPushButton#Destructive{color:white;background:#c22;}"
                       "QPushButton#Cancel{color:white;background:#333;}"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(18, 12, 18, 18);
    if (!title().isEmpty()) {
        auto *label = new QLabel(title(), panel);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    for (int i = 0; i < buttons.size(); ++i) {
        // The object names are what the #Destructive and #Cancel rules above match. An index of -1
        // matches no button, so a sheet without a destructive button needs no special case.
        if (i == m_destructiveButtonIndex)
            buttons.at(i)->setObjectName(QStringLiteral("Destructive"));
        if (i == cancelButtonIndex()) {
            buttons.at(i)->setObjectName(QStringLiteral("Cancel"));
            layout->addSpacing(6);
        }
        layout->addWidget(buttons.at(i));
    }
}

QRect ActionSheet::panelFrame(const QSize &panelSize) const
{
    // The panel spans the full width and sits on the bottom edge. In a sheet 480 high, a panel of
    // 200 starts at y 280; one of 600 is cut to 480 and starts at 0, so its top never goes above
    // the window.
    const int height = qMin(panelSize.height(), this->height());
    return QRect(0, this->height() - height, width(), height);
}

void ActionSheet::notifyClicked(int buttonIndex)
{
    if (ActionSheetDelegate *target = delegate())
        target->actionSheetClickedButtonAtIndex(this, buttonIndex);
}

void ActionSheet::notifyDismissed(int buttonIndex)
{
    if (ActionSheetDelegate *target = delegate())
        target->actionSheetDidDismissWithButtonIndex(this, buttonIndex);
}
