/*
 * Hosts a control that belongs to an item, beside a caption. Setting the object moves the control
 * into this cell and watches its enabled state, which picks the caption's colour. The control is
 * given up again when another item arrives or the cell is destroyed. The cell also tells the item
 * which table it sits in, found by walking up the parent widgets.
 */
#include "TableControlCell.h"

#include "TableControlItem.h"
#include "platform/ui/styles/StyleSheet.h"

#include "TableView.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

TableControlCell::TableControlCell(QWidget *parent) : TableViewCell(parent)
{
    setSelectionStyle(SelectionStyle::None);
}

TableControlCell::~TableControlCell()
{
    // A widget deletes its children, so the control is detached first to outlive the cell.
    releaseControl();
}

int TableControlCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    Q_UNUSED(width)
    const auto *item = dynamic_cast<const TableControlItem *>(object.get());
    // Half the padding above and below: a switch or a field sits in a row of the common height.
    const int controlHeight =
        item && item->control() ? item->control()->sizeHint().height() + padding : 0;
    return qMax(int(defaultRowHeight), controlHeight);
}

void TableControlCell::releaseControl()
{
    if (m_control)
        m_control->removeEventFilter(this);
    // Another cell may have taken the control over by reparenting it. It is then shown there, and
    // hiding or detaching it from here would empty that cell's row.
    if (m_control && m_control->parentWidget() == this) {
        m_control->hide();
        m_control->setParent(nullptr);
    }
    m_control = nullptr;
}

void TableControlCell::setObject(const TableItemPtr &object)
{
    const auto *item = dynamic_cast<const TableControlItem *>(object.get());
    QWidget *control = item ? item->control() : nullptr;
    // Setting the same control again leaves it in place, as reparenting would hide it.
    if (control != m_control) {
        releaseControl();
        m_control = control;
        if (control) {
            control->setParent(this);
            control->installEventFilter(this);
            // QWidget::setParent hides the widget, so it has to be shown again.
            control->show();
        }
    }
    textLabel()->setText(item ? item->caption() : QString());
    textLabel()->setFont(textFont());
    if (qobject_cast<QLineEdit *>(control)) {
        QFont fieldFont = textFont();
        fieldFont.setBold(false);
        control->setFont(fieldFont);
    }
    // Reads m_control, so it follows the swap above.
    applyCaptionColor();
    TableViewCell::setObject(object);
    // Comes after the base class call because it reads the item back through object().
    tellItemItsTable();
}

void TableControlCell::applyCaptionColor()
{
    setLabelColor(textLabel(), !m_control || m_control->isEnabled()
                                   ? textColor()
                                   : StyleSheet::globalStyleSheet()->tableSubtextColor());
}

void TableControlCell::tellItemItsTable()
{
    auto *item = dynamic_cast<TableControlItem *>(object().get());
    if (!item)
        return;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *table = qobject_cast<TableView *>(ancestor)) {
            item->setHostTable(table);
            return;
        }
    }
}

void TableControlCell::showEvent(QShowEvent *event)
{
    TableViewCell::showEvent(event);
    // The cell may have had no table above it when the object was set; by the time it shows, the
    // walk up the parents can find one.
    tellItemItsTable();
}

bool TableControlCell::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the caption's colour in step when the control is enabled or disabled after the item
    // was set. The event still goes on to the base class.
    if (watched == m_control && event->type() == QEvent::EnabledChange)
        applyCaptionColor();
    return TableViewCell::eventFilter(watched, event);
}

void TableControlCell::layoutSubviews()
{
    const QRect content = contentRect().adjusted(padding, 0, -padding, 0);
    const bool hasCaption = !textLabel()->text().isEmpty();
    if (!m_control) {
        textLabel()->setGeometry(content.left(), 0, content.width(), height());
        return;
    }
    if (qobject_cast<QLineEdit *>(m_control)) {
        // A text field fills the row after the caption column, which is never so narrow that
        // it cuts the caption off.
        const int column =
            hasCaption ? qMax(int(captionWidth),
                              textLabel()->fontMetrics().horizontalAdvance(textLabel()->text()) +
                                  padding + 1)
                       : 0;
        const int left = content.left() + column;
        // The label stops one padding short of the field. When the caption sets the column, the
        // label is left with the text's width plus 1.
        textLabel()->setGeometry(content.left(), 0, hasCaption ? column - padding : 0, height());
        const int fieldHeight = m_control->sizeHint().height();
        m_control->setGeometry(left, (height() - fieldHeight) / 2, content.right() + 1 - left,
                               fieldHeight);
        return;
    }
    const QSize size = m_control->sizeHint();
    // Other controls keep their preferred size at the right edge. With content from 10 to 310 and
    // a control 50 wide, it starts at 260, and the caption gets 250 less the padding.
    m_control->setGeometry(content.right() + 1 - size.width(), (height() - size.height()) / 2,
                           size.width(), size.height());
    textLabel()->setGeometry(content.left(), 0, content.width() - size.width() - padding, height());
}
