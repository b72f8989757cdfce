#include "PickerView.h"

#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"

#include <QGraphicsOpacityEffect>
#include <QListWidget>
#include <QScrollBar>

PickerView::PickerView(QWidget *parent) : QWidget(parent)
{
    setShowsSelectionIndicator(false);
}

PickerView::~PickerView() = default;

PickerViewDataSource *PickerView::dataSource() const
{
    return m_dataSourceToken.expired() ? nullptr : m_dataSource;
}

void PickerView::setDataSource(PickerViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    m_dataSourceToken = dataSource ? dataSource->lifetimeToken() : std::weak_ptr<void>();
    reloadAllComponents();
}

PickerViewDelegate *PickerView::delegate() const
{
    return m_delegateToken.expired() ? nullptr : m_delegate;
}

void PickerView::setDelegate(PickerViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateToken = delegate ? delegate->lifetimeToken() : std::weak_ptr<void>();
    reloadAllComponents();
}

int PickerView::numberOfRowsInComponent(int component) const
{
    QListWidget *list = listForComponent(component);
    return list ? list->count() : 0;
}

QListWidget *PickerView::listForComponent(int component) const
{
    return component >= 0 && component < m_lists.size() ? m_lists.at(component) : nullptr;
}

QWidget *PickerView::viewForRow(int row, int forComponent) const
{
    QListWidget *list = listForComponent(forComponent);
    QListWidgetItem *item = list ? list->item(row) : nullptr;
    return item ? list->itemWidget(item) : nullptr;
}

QString PickerView::titleForRow(int row, int forComponent) const
{
    QListWidget *list = listForComponent(forComponent);
    QListWidgetItem *item = list ? list->item(row) : nullptr;
    return item ? item->text() : QString();
}

void PickerView::reloadAllComponents()
{
    PickerViewDataSource *source = dataSource();
    const int components = source ? std::max(0, source->numberOfComponentsInPickerView(this)) : 0;
    while (m_lists.size() > components)
        m_lists.takeLast()->deleteLater();
    while (m_lists.size() < components) {
        auto *list = new QListWidget(this);
        const int component = int(m_lists.size());
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setFrameShape(QFrame::NoFrame);
        list->setStyleSheet(styleSheet());
        connect(list, &QListWidget::currentRowChanged, this,
                [this, component](int row) { userSelected(component, row); });
        list->show();
        m_lists.append(list);
    }
    for (int component = 0; component < components; ++component)
        fillComponent(component);
    layoutComponents();
}

void PickerView::reloadComponent(int component)
{
    if (listForComponent(component)) {
        fillComponent(component);
        layoutComponents();
    }
}

void PickerView::fillComponent(int component)
{
    QListWidget *list = m_lists.at(component);
    const int previous = list->currentRow();
    PickerViewDataSource *source = dataSource();
    PickerViewDelegate *d = delegate();
    const int rows =
        source ? std::max(0, source->pickerViewNumberOfRowsInComponent(this, component)) : 0;
    int rowHeight = d ? d->pickerViewRowHeightForComponent(this, component) : 0;
    if (rowHeight <= 0)
        rowHeight = defaultRowHeight;
    m_selectingInCode = true;
    list->clear();
    for (int row = 0; row < rows; ++row) {
        auto *item = new QListWidgetItem(list);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(0, rowHeight));
        QWidget *view = d ? d->pickerViewViewForRow(this, row, component) : nullptr;
        if (view) {
            // Clicks on the row view reach the list, which selects the row.
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            list->setItemWidget(item, view);
        } else if (d) {
            item->setText(d->pickerViewTitleForRow(this, row, component));
        }
    }
    // A wheel always points at a row: the previous one when it still exists, else the first.
    if (rows > 0)
        list->setCurrentRow(std::clamp(previous, 0, rows - 1));
    m_selectingInCode = false;
}

void PickerView::layoutComponents()
{
    if (m_lists.isEmpty())
        return;
    PickerViewDelegate *d = delegate();
    QList<int> widths;
    int fixed = 0;
    int flexible = 0;
    for (int component = 0; component < m_lists.size(); ++component) {
        const int w = d ? std::max(0, d->pickerViewWidthForComponent(this, component)) : 0;
        widths.append(w);
        fixed += w;
        flexible += w == 0 ? 1 : 0;
    }
    const int share = flexible ? std::max(0, width() - fixed) / flexible : 0;
    int x = 0;
    for (int component = 0; component < m_lists.size(); ++component) {
        const int w = widths[component] ? widths[component] : share;
        QListWidget *list = m_lists.at(component);
        list->setGeometry(x, 0, w, height());
        if (list->currentItem())
            list->scrollToItem(list->currentItem(), QAbstractItemView::PositionAtCenter);
        x += w;
    }
}

int PickerView::selectedRowInComponent(int component) const
{
    QListWidget *list = listForComponent(component);
    return list ? list->currentRow() : -1;
}

void PickerView::selectRow(int row, int inComponent, bool animated)
{
    Q_UNUSED(animated)
    QListWidget *list = listForComponent(inComponent);
    if (!list || row < 0 || row >= list->count())
        return;
    m_selectingInCode = true;
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row), QAbstractItemView::PositionAtCenter);
    m_selectingInCode = false;
}

void PickerView::userSelected(int component, int row)
{
    if (m_selectingInCode || row < 0)
        return;
    QListWidget *list = listForComponent(component);
    list->scrollToItem(list->item(row), QAbstractItemView::PositionAtCenter);
    if (PickerViewDelegate *d = delegate())
        d->pickerViewDidSelectRow(this, row, component);
}

void PickerView::setShowsSelectionIndicator(bool shows)
{
    m_showsSelectionIndicator = shows;
    // The indicator is the highlight of the chosen row; without it the chosen row looks plain.
    const QString style =
        shows ? QStringLiteral("QListWidget::item:selected { background: rgba(56, 117, 215, 60);"
                               " color: black; border-top: 1px solid gray;"
                               " border-bottom: 1px solid gray; }")
              : QStringLiteral("QListWidget::item:selected { background: transparent;"
                               " color: black; }");
    setStyleSheet(style);
}

void PickerView::setAlpha(qreal alpha)
{
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(m_alpha);
}

void PickerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutComponents();
}
