/*
 * Builds one wheel per component from the data source and the delegate, and paints the frame
 * behind them and the glass over them. reloadAllComponents matches the number of wheels to the
 * data source, has fillComponent hand each wheel its rows, and ends with layoutComponents. Rows
 * and selection live in the wheels, so the row accessors look a wheel up and return a fallback
 * when there is none. A user's choice comes back through the wheel's rowSettled signal and goes on
 * to the delegate.
 */
#include "PickerView.h"

#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"
#include "PickerWheel.h"

#include "platform/ui/app/Animation.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// What lies over the wheels: the shading that makes them look round, and the selection band.
// It takes no clicks; they reach the wheels under it.
class PickerGlass : public QWidget
{
public:
    // Runs from the initialiser list of PickerView, while the picker is still being constructed,
    // so it only stores the pointer.
    explicit PickerGlass(PickerView *picker) : QWidget(picker), m_picker(picker)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (PickerWheel *wheel : std::as_const(m_picker->m_wheels)) {
            const QRect frame = wheel->geometry();
            // Each shade covers two fifths of the wheel: at a height of 200 that is 80 pixels at
            // the top and 80 at the bottom, with 40 clear in the middle.
            const int fall = frame.height() * 2 / 5;
            QLinearGradient top(0, frame.top(), 0, frame.top() + fall);
            top.setColorAt(0, QColor(0, 0, 0, 190));
            top.setColorAt(0.35, QColor(0, 0, 0, 70));
            top.setColorAt(1, QColor(0, 0, 0, 0));
            painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), fall), top);
            // QRect::bottom() is the last row of pixels inside the frame, so one is added to reach
            // the true edge.
            QLinearGradient bottom(0, frame.bottom() + 1, 0, frame.bottom() + 1 - fall);
            bottom.setColorAt(0, QColor(0, 0, 0, 190));
            bottom.setColorAt(0.35, QColor(0, 0, 0, 70));
            bottom.setColorAt(1, QColor(0, 0, 0, 0));
            painter.fillRect(QRect(frame.left(), frame.bottom() + 1 - fall, frame.width(), fall),
                             bottom);
        }
        if (!m_picker->m_showsSelectionIndicator || m_picker->m_wheels.isEmpty())
            return;
        // One glass bar across every wheel, as tall as the first wheel's rows.
        const QRect band = m_picker->selectionBandForComponent(0);
        // The bar starts 6 pixels in, 4 less than frameMargin, so it overlaps the frame on both
        // sides: in a picker 320 wide it runs from 6 to 314.
        const QRectF bar =
            QRectF(frameMarginLeft(), band.top(), width() - 2 * frameMarginLeft(), band.height())
                .adjusted(0, -1, 0, 1);
        QLinearGradient glass(0, bar.top(), 0, bar.bottom());
        glass.setColorAt(0, QColor(236, 240, 252, 80));
        glass.setColorAt(0.5, QColor(200, 210, 236, 55));
        // The stops at 0.5 and 0.51 lie so close that the colour changes in a sharp line across
        // the middle of the bar.
        glass.setColorAt(0.51, QColor(150, 168, 220, 55));
        glass.setColorAt(1, QColor(165, 180, 225, 70));
        QPainterPath path;
        path.addRoundedRect(bar, 3, 3);
        painter.fillPath(path, glass);
        painter.setPen(QPen(QColor(90, 98, 128, 230), 1));
        painter.drawPath(path);
    }

private:
    static int frameMarginLeft() { return PickerView::frameMargin - 4; }

    PickerView *m_picker;
};

PickerView::PickerView(QWidget *parent) : QWidget(parent), m_glass(new PickerGlass(this))
{
    setMinimumHeight(defaultRowHeight);
}

PickerView::~PickerView() = default;

PickerViewDataSource *PickerView::dataSource() const
{
    // An expired token means that the data source is gone, and the raw pointer must not be used.
    return m_dataSourceToken.expired() ? nullptr : m_dataSource;
}

void PickerView::setDataSource(PickerViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    m_dataSourceToken = dataSource ? dataSource->lifetimeToken() : std::weak_ptr<void>();
    // Each of the two setters reloads everything, so the data source and the delegate can be set
    // in either order. A null data source leaves the picker with no wheels.
    reloadAllComponents();
}

PickerViewDelegate *PickerView::delegate() const
{
    return m_delegate.get();
}

void PickerView::setDelegate(PickerViewDelegate *delegate)
{
    m_delegate.set(delegate);
    reloadAllComponents();
}

PickerWheel *PickerView::wheelForComponent(int component) const
{
    // The other methods pass component numbers from callers straight to this range check and only
    // test for nullptr.
    return component >= 0 && component < m_wheels.size() ? m_wheels.at(component) : nullptr;
}

int PickerView::numberOfRowsInComponent(int component) const
{
    PickerWheel *wheel = wheelForComponent(component);
    return wheel ? wheel->count() : 0;
}

QWidget *PickerView::viewForRow(int row, int forComponent) const
{
    PickerWheel *wheel = wheelForComponent(forComponent);
    return wheel ? wheel->view(row) : nullptr;
}

QString PickerView::titleForRow(int row, int forComponent) const
{
    PickerWheel *wheel = wheelForComponent(forComponent);
    return wheel ? wheel->title(row) : QString();
}

bool PickerView::isRowEnabled(int row, int forComponent) const
{
    PickerWheel *wheel = wheelForComponent(forComponent);
    return wheel && row >= 0 && row < wheel->count() && wheel->isRowEnabled(row);
}

void PickerView::reloadAllComponents()
{
    PickerViewDataSource *source = dataSource();
    const int components = source ? std::max(0, source->numberOfComponentsInPickerView(this)) : 0;
    // Wheels are added and removed at the end only, so a wheel that stays keeps the component
    // number its rowSettled handler captured. The hide takes effect at once, while deleteLater
    // waits for the event loop.
    while (m_wheels.size() > components) {
        PickerWheel *wheel = m_wheels.takeLast();
        wheel->hide();
        wheel->deleteLater();
    }
    while (m_wheels.size() < components) {
        auto *wheel = new PickerWheel(this);
        const int component = int(m_wheels.size());
        wheel->setFocusPolicy(m_wheelsTakeFocus ? Qt::StrongFocus : Qt::NoFocus);
        // Uses an alignment that was set before this wheel existed.
        wheel->setTitleAlignment(m_alignments.value(component, Qt::AlignLeft));
        connect(wheel, &PickerWheel::rowSettled, this, [this, component](int row) {
            // The delegate is looked up when the signal arrives, so one that was replaced or
            // destroyed since is not called.
            if (PickerViewDelegate *d = delegate())
                d->pickerViewDidSelectRow(this, row, component);
        });
        // A child added to a parent that is already visible stays hidden until it is shown.
        wheel->show();
        m_wheels.append(wheel);
    }
    if (!m_wheels.isEmpty())
        setFocusProxy(m_wheels.first());
    for (int component = 0; component < components; ++component)
        fillComponent(component);
    layoutComponents();
    // New children stack above older siblings, and the glass was made in the constructor, before
    // the wheels. Without this they would cover the shading and the band.
    m_glass->raise();
}

void PickerView::reloadComponent(int component)
{
    // The number of wheels is not asked for again here. The layout is redone because the delegate
    // may now give another width.
    if (wheelForComponent(component)) {
        fillComponent(component);
        layoutComponents();
    }
}

// The component must have a wheel already, as both callers make sure. The three lists grow
// together, one entry per row, and reach the wheel in a single call.
void PickerView::fillComponent(int component)
{
    PickerViewDataSource *source = dataSource();
    PickerViewDelegate *d = delegate();
    const int rows =
        source ? std::max(0, source->pickerViewNumberOfRowsInComponent(this, component)) : 0;
    int rowHeight = d ? d->pickerViewRowHeightForComponent(this, component) : 0;
    if (rowHeight <= 0)
        rowHeight = defaultRowHeight;
    QStringList titles;
    QList<QWidget *> views;
    QList<bool> enabled;
    for (int row = 0; row < rows; ++row) {
        QWidget *view = d ? d->pickerViewViewForRow(this, row, component) : nullptr;
        views.append(view);
        // A title is asked for only when the row has no view. A row with a view keeps an empty
        // title, so typing never finds it.
        titles.append(d && !view ? d->pickerViewTitleForRow(this, row, component) : QString());
        enabled.append(d ? d->pickerViewIsRowEnabled(this, row, component) : true);
    }
    m_wheels.at(component)->setRows(titles, views, enabled, rowHeight);
}

void PickerView::layoutComponents()
{
    m_glass->setGeometry(rect());
    if (m_wheels.isEmpty())
        return;
    PickerViewDelegate *d = delegate();
    QList<int> widths;
    int fixed = 0;
    int flexible = 0;
    for (int component = 0; component < m_wheels.size(); ++component) {
        // A negative width counts as 0, which makes the wheel share the space that is left.
        const int w = d ? std::max(0, d->pickerViewWidthForComponent(this, component)) : 0;
        widths.append(w);
        fixed += w;
        flexible += w == 0 ? 1 : 0;
    }
    // With a width of 320 and three wheels, 20 go to the margins and 8 to the gaps, leaving 292.
    // If one wheel asks for 100, the other two get 96 each.
    const int inside = width() - 2 * frameMargin - wheelGap * int(m_wheels.size() - 1);
    const int share = flexible ? std::max(0, inside - fixed) / flexible : 0;
    int x = frameMargin;
    for (int component = 0; component < m_wheels.size(); ++component) {
        const int w = widths[component] ? widths[component] : share;
        m_wheels.at(component)->setGeometry(x, 0, w, height());
        x += w + wheelGap;
    }
    // The glass reads the wheels' positions as it paints, and these can change while its own size
    // does not.
    m_glass->update();
}

int PickerView::selectedRowInComponent(int component) const
{
    PickerWheel *wheel = wheelForComponent(component);
    return wheel ? wheel->selectedRow() : -1;
}

void PickerView::selectRow(int row, int inComponent, bool animated)
{
    if (PickerWheel *wheel = wheelForComponent(inComponent))
        wheel->selectRow(row, animated);
}

QRect PickerView::rectForRow(int row, int inComponent) const
{
    PickerWheel *wheel = wheelForComponent(inComponent);
    const QRect frame = wheel ? wheel->rectForRow(row) : QRect();
    // The null check also covers a missing wheel, so wheel->pos() is reached only when there is
    // one.
    return frame.isNull() ? frame : frame.translated(wheel->pos());
}

QRect PickerView::selectionBandForComponent(int component) const
{
    PickerWheel *wheel = wheelForComponent(component);
    return wheel ? wheel->bandRect().translated(wheel->pos()) : QRect();
}

void PickerView::setShowsSelectionIndicator(bool shows)
{
    m_showsSelectionIndicator = shows;
    m_glass->update();
}

void PickerView::setAlpha(qreal alpha)
{
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    Animation::setAlpha(this, m_alpha);
}

void PickerView::setTitleAlignment(Qt::Alignment alignment, int forComponent)
{
    // Kept as well as applied, so that a wheel made by a later reload gets it too.
    m_alignments.insert(forComponent, alignment);
    if (PickerWheel *wheel = wheelForComponent(forComponent))
        wheel->setTitleAlignment(alignment);
}

void PickerView::setWheelsTakeFocus(bool take)
{
    m_wheelsTakeFocus = take;
    for (PickerWheel *wheel : std::as_const(m_wheels))
        wheel->setFocusPolicy(take ? Qt::StrongFocus : Qt::NoFocus);
}

void PickerView::keyPressEvent(QKeyEvent *event)
{
    // Left and Right hand the keys to the neighbouring wheel.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // Keys arrive here when the focused wheel passes them on. When the focus is not on a wheel,
    // the cast gives nullptr, which is not in the list, and the index is -1.
    const int current = int(m_wheels.indexOf(qobject_cast<PickerWheel *>(focusWidget())));
    if (step == 0 || current < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted even at the first or last wheel, where there is no neighbour, so the key does not
    // travel on to the screen.
    event->accept();
    // focusInEvent in the wheel takes OtherFocusReason as a sign that the keys are in use and
    // shows the focus frame.
    if (PickerWheel *next = wheelForComponent(current + step))
        next->setFocus(Qt::OtherFocusReason);
}

void PickerView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    // The dark frame round the wheels and between them.
    QPainter painter(this);
    QLinearGradient frame(0, 0, 0, height());
    frame.setColorAt(0, QColor(92, 95, 106));
    frame.setColorAt(0.5, QColor(48, 50, 58));
    frame.setColorAt(1, QColor(24, 25, 30));
    painter.fillRect(rect(), frame);
}

void PickerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutComponents();
}
