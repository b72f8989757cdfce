#include "TableControlCell.h"

#include "platform/ui/styles/StyleSheet.h"
#include "TableControlItem.h"

#include <QLabel>
#include <QLineEdit>

TableControlCell::TableControlCell(QWidget *parent) : TableViewCell(parent)
{
    setSelectionStyle(SelectionStyle::None);
}

TableControlCell::~TableControlCell()
{
    releaseControl();
}

int TableControlCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    Q_UNUSED(width)
    const auto *item = dynamic_cast<const TableControlItem *>(object.get());
    const int controlHeight =
        item && item->control() ? item->control()->sizeHint().height() + 2 * padding : 0;
    return qMax(int(defaultRowHeight), controlHeight);
}

void TableControlCell::releaseControl()
{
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
    if (control != m_control) {
        releaseControl();
        m_control = control;
        if (control) {
            control->setParent(this);
            control->show();
        }
    }
    textLabel()->setText(item ? item->caption() : QString());
    const auto sheet = StyleSheet::globalStyleSheet();
    textLabel()->setFont(qobject_cast<QLineEdit *>(control) ? sheet->tableTitleFont()
                                                            : sheet->tableFont());
    setLabelColor(textLabel(), textColor());
    TableViewCell::setObject(object);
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
        // A text field fills the row after a fixed caption column.
        const int left = hasCaption ? content.left() + captionWidth : content.left();
        textLabel()->setGeometry(content.left(), 0, hasCaption ? captionWidth - padding : 0,
                                 height());
        const int fieldHeight = m_control->sizeHint().height();
        m_control->setGeometry(left, (height() - fieldHeight) / 2, content.right() + 1 - left,
                               fieldHeight);
        return;
    }
    const QSize size = m_control->sizeHint();
    m_control->setGeometry(content.right() + 1 - size.width(), (height() - size.height()) / 2,
                           size.width(), size.height());
    textLabel()->setGeometry(content.left(), 0, content.width() - size.width() - padding, height());
}
