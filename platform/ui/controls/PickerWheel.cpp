/*
 * Draws one wheel of rows and turns it by animation, drag, mouse wheel, keys or typing. Everything
 * is placed from m_offset, the fractional row now at the middle of the band. Input handlers first
 * set m_selected, the row to come to rest on, and then call turnTo, which moves the offset there
 * and ends in settle. settle emits rowSettled only when m_selected differs from m_rested, the row
 * last reported or set in code.
 */
#include "PickerWheel.h"

#include "platform/ui/app/Animation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {

// Milliseconds a turn takes: longer for a longer way, never long.
int wheelTurnDuration(qreal rows)
{
    // One row takes 210 milliseconds, three take 330, and five or more take the full 450.
    return int(std::clamp(150.0 + 60.0 * std::abs(rows), 150.0, 450.0));
}

// Dragged past its ends, a wheel gives at most this many rows of room.
constexpr qreal wheelOverdrag = 0.45;

// The room beside a row's title on each side.
constexpr int wheelTitleInset = 12;

} // namespace

PickerWheel::PickerWheel(QWidget *parent) : QWidget(parent), m_turn(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background for this attribute, so paintEvent has to fill the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_turn->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_turn, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOffset(value.toReal()); });
    // finished comes only when a turn reaches its end; a turn stopped part-way reports nothing.
    connect(m_turn, &QVariantAnimation::finished, this, &PickerWheel::settle);
}

PickerWheel::~PickerWheel() = default;

void PickerWheel::setRows(const QStringList &titles, const QList<QWidget *> &views,
                          const QList<bool> &enabled, int rowHeight)
{
    // A view handed over again stays; the others go.
    for (QWidget *old : std::as_const(m_views)) {
        if (old && !views.contains(old))
            delete old;
    }
    m_titles = titles;
    m_views = views;
    m_enabled = enabled;
    // The row height is a divisor in several methods, so it must not be 0.
    m_rowHeight = std::max(1, rowHeight);
    // paintEvent reads m_views for each row it draws, so the list needs an entry for every title.
    while (m_views.size() < m_titles.size())
        m_views.append(nullptr);
    for (QWidget *view : std::as_const(m_views)) {
        if (!view)
            continue;
        // Clicks and turns on a row view reach the wheel.
        view->setParent(this);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->setFocusPolicy(Qt::NoFocus);
    }
    // A turn still running would carry the offset towards a row of the old list.
    m_turn->stop();
    m_dragging = false;
    // Clearing this makes the wheel ignore the rest of a press that began on the old rows.
    m_pressed = false;
    if (m_titles.isEmpty()) {
        m_selected = m_rested = -1;
        m_offset = 0;
    } else {
        // A wheel always points at a row: the one it pointed at while it exists, else the last.
        m_selected = std::clamp(m_selected, 0, int(m_titles.size()) - 1);
        // Keeps a reload silent: if row 7 was chosen and five rows remain, row 4 is selected and
        // no signal follows.
        m_rested = m_selected;
        m_offset = m_selected;
    }
    placeRowViews();
    update();
}

void PickerWheel::selectRow(int row, bool animated)
{
    if (row < 0 || row >= count())
        return;
    m_selected = row;
    // Set before the turn, so settle finds nothing new and a selection made in code is not
    // reported.
    m_rested = row;
    turnTo(row, animated);
}

void PickerWheel::setTitleAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

qreal PickerWheel::rowCentre(int row) const
{
    // At a height of 200, with rows of 44 and an offset of 2, row 2 is centred at 100 and row 3 at
    // 144.
    return height() / 2.0 + (row - m_offset) * m_rowHeight;
}

QRect PickerWheel::rectForRow(int row) const
{
    if (row < 0 || row >= count())
        return QRect();
    const int top = int(std::lround(rowCentre(row) - m_rowHeight / 2.0));
    return QRect(0, top, width(), m_rowHeight);
}

QRect PickerWheel::bandRect() const
{
    // Does not depend on the offset. It matches rectForRow of the selected row once the wheel is
    // at rest.
    return QRect(0, int(std::lround((height() - m_rowHeight) / 2.0)), width(), m_rowHeight);
}

int PickerWheel::rowAt(const QPoint &point) const
{
    if (count() == 0 || !rect().contains(point))
        return -1;
    // The inverse of rowCentre, rounded to the nearest row: in the same example y = 130 gives
    // 2.68, so row 3. The empty space before the first row and after the last one yields -1.
    const int row = int(std::floor(m_offset + (point.y() - height() / 2.0) / m_rowHeight + 0.5));
    return row >= 0 && row < count() ? row : -1;
}

bool PickerWheel::isSettled() const
{
    return !m_dragging && m_turn->state() != QAbstractAnimation::Running;
}

// Callers set m_selected first, because settle reports that and not the row passed here. A new
// turn starts from wherever the last one was stopped.
void PickerWheel::turnTo(int row, bool animated)
{
    m_turn->stop();
    if (!animated || Animation::durationsDisabled() || !isVisible() || m_offset == row) {
        setOffset(row);
        // Without an animation no finished signal comes, so settle is called directly.
        settle();
        return;
    }
    m_turn->setDuration(wheelTurnDuration(row - m_offset));
    m_turn->setStartValue(m_offset);
    m_turn->setEndValue(qreal(row));
    m_turn->start();
}

void PickerWheel::setOffset(qreal offset)
{
    m_offset = offset;
    placeRowViews();
    update();
}

void PickerWheel::settle()
{
    if (!isSettled() || m_selected < 0 || m_selected == m_rested)
        return;
    // Stored before the signal, since a slot may call selectRow to put the wheel back, and the
    // value that sets must not be overwritten afterwards.
    m_rested = m_selected;
    Q_EMIT rowSettled(m_selected);
}

void PickerWheel::placeRowViews()
{
    for (int row = 0; row < m_views.size(); ++row) {
        QWidget *view = m_views.at(row);
        if (!view)
            continue;
        const QRect frame = rectForRow(row);
        // A row that is only partly in view still counts as visible.
        if (frame.intersects(rect())) {
            view->setGeometry(frame);
            view->show();
        } else {
            view->hide();
        }
    }
}

void PickerWheel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRowViews();
}

QFont PickerWheel::titleFont() const
{
    QFont font = this->font();
    font.setBold(true);
    // Rows of 44 get a 19 pixel font; the limits of 10 and 24 take over for very low or very tall
    // rows.
    font.setPixelSize(std::clamp(m_rowHeight * 9 / 20, 10, 24));
    return font;
}

int PickerWheel::widthToShowTitle(const QString &title) const
{
    // Uses the font and insets of paintEvent, so a title fits without being elided: a text 100
    // wide gives 125, of which 101 are left for drawing.
    return QFontMetrics(titleFont()).horizontalAdvance(title) + 2 * wheelTitleInset + 1;
}

void PickerWheel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), QColor(252, 252, 252));
    if (count() == 0)
        return;
    const QFont font = titleFont();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Only rows near the view are drawn, with one to spare at each end. At a height of 200, rows
    // of 44 and offset 10 this gives rows 6 to 14, cut to the rows that exist.
    const int first = std::max(0, int(std::floor(m_offset - height() / 2.0 / m_rowHeight)) - 1);
    const int last =
        std::min(count() - 1, int(std::ceil(m_offset + height() / 2.0 / m_rowHeight)) + 1);
    for (int row = first; row <= last; ++row) {
        if (m_views.at(row))
            continue;
        const QRect frame = rectForRow(row).adjusted(wheelTitleInset, 0, -wheelTitleInset, 0);
        painter.setPen(isRowEnabled(row) ? QColor(20, 20, 20) : QColor(165, 165, 170));
        painter.drawText(frame, int(m_alignment | Qt::AlignVCenter),
                         metrics.elidedText(m_titles.at(row), Qt::ElideRight, frame.width()));
    }
    if (hasFocus() && m_keysInUse) {
        // Which wheel the keys turn.
        painter.setPen(QPen(QColor(56, 117, 215, 160), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void PickerWheel::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (count() == 0)
        return;
    // One notch (120 eighths of a degree) turns one row; smaller steps add up.
    m_wheelDelta += event->angleDelta().y();
    // Division rounds towards zero and the rest keeps its sign: three steps of 50 make 150, which
    // turns one row and leaves 30.
    const int rows = m_wheelDelta / 120;
    m_wheelDelta -= rows * 120;
    if (rows == 0)
        return;
    // Counted from the row being turned to, not from the offset, so quick notches add up during a
    // turn.
    const int row = std::clamp(m_selected - rows, 0, count() - 1);
    if (row == m_selected)
        return;
    m_selected = row;
    turnTo(row, true);
}

void PickerWheel::keyPressEvent(QKeyEvent *event)
{
    m_keysInUse = true;
    if (count() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // One row less than fits, so a row of the old page stays in view: at 200 high with rows of 44
    // it moves 3.
    const int page = std::max(1, height() / m_rowHeight - 1);
    int row = m_selected;
    switch (event->key()) {
    case Qt::Key_Up:
        row -= 1;
        break;
    case Qt::Key_Down:
        row += 1;
        break;
    case Qt::Key_PageUp:
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = count() - 1;
        break;
    default:
        // Keys held with Control, Alt or Meta stay free for shortcuts. Return carries text too,
        // but it is not printable and is passed on, as is a key that matches no title.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            !event->text().isEmpty() && event->text().at(0).isPrint() && typeAhead(event->text())) {
            event->accept();
            return;
        }
        // Left, Right, Return and the rest are for the picker and the screen.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    row = std::clamp(row, 0, count() - 1);
    if (row == m_selected)
        return;
    m_selected = row;
    turnTo(row, true);
}

bool PickerWheel::typeAhead(const QString &text)
{
    // Keys typed in quick succession add up to one prefix, as in a list.
    if (!m_lastTyped.isValid() || m_lastTyped.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    // Restarted at each key, so the time limit applies to the pause between two keys and not to
    // the whole word.
    m_lastTyped.start();
    m_typed += text;
    // Searches from the top and skips disabled rows. With March and May, typing m and a stays on
    // March, and y moves to May.
    const auto find = [this](const QString &prefix) {
        for (int row = 0; row < count(); ++row) {
            if (isRowEnabled(row) && m_titles.at(row).startsWith(prefix, Qt::CaseInsensitive))
                return row;
        }
        return -1;
    };
    int row = find(m_typed);
    // With nothing typed before, the second search would only repeat the first.
    if (row < 0 && m_typed.size() > text.size()) {
        // A key that does not continue the prefix starts a new one.
        m_typed = text;
        row = find(m_typed);
    }
    if (row < 0)
        return false;
    if (row != m_selected) {
        m_selected = row;
        turnTo(row, true);
    }
    return true;
}

void PickerWheel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || count() == 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Holds a turning wheel where it is. The release calls turnTo again, so the wheel still comes
    // to rest on a row.
    m_turn->stop();
    m_pressed = true;
    m_dragging = false;
    m_pressPoint = event->position().toPoint();
    m_pressOffset = m_offset;
}

void PickerWheel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const int dy = event->position().toPoint().y() - m_pressPoint.y();
    // The distance matters only until the drag starts; after that the wheel also follows small
    // moves near the press point.
    if (!m_dragging && std::abs(dy) < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // Dragging down brings earlier rows: 66 pixels with rows of 44 take the offset from 5 to 3.5.
    const qreal offset = m_pressOffset - qreal(dy) / m_rowHeight;
    setOffset(std::clamp(offset, -wheelOverdrag, count() - 1 + wheelOverdrag));
}

void PickerWheel::mouseReleaseEvent(QMouseEvent *event)
{
    // A press needs rows and setRows clears m_pressed, so there is at least one row past this
    // check.
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    int row;
    if (m_dragging) {
        // A drag comes to rest on the row nearest the band.
        m_dragging = false;
        row = std::clamp(int(std::lround(m_offset)), 0, count() - 1);
    } else {
        // A click brings the row under it into the band.
        row = rowAt(event->position().toPoint());
        // A click beside the rows goes back to the selected row, which also completes a turn the
        // press had stopped.
        if (row < 0)
            row = m_selected;
    }
    m_selected = row;
    turnTo(row, true);
}

void PickerWheel::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus frame shows where the keys go once they are in use: after Tab, or after a key.
    m_keysInUse = event->reason() == Qt::TabFocusReason ||
                  event->reason() == Qt::BacktabFocusReason ||
                  event->reason() == Qt::OtherFocusReason;
    update();
}

void PickerWheel::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_keysInUse = false;
    update();
}
