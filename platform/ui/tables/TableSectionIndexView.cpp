/*
 * Splits the widget's height evenly among the titles and turns a mouse position back into the
 * index of the title there. Drawing goes through rectForIndex and touches through indexAt; both
 * use the same margin and the same even division, so the letter under the pointer is the one
 * reported. A press starts tracking, moves continue it and a release ends it. During one press
 * m_lastIndex remembers what was reported last, so the handler hears about changes rather than
 * every mouse move.
 */
#include "TableSectionIndexView.h"

#include "TableView.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int verticalMargin = 6;
}

TableSectionIndexView::TableSectionIndexView(QWidget *parent) : QWidget(parent)
{}

void TableSectionIndexView::setTitles(const QStringList &titles)
{
    m_titles = titles;
    update();
}

QRect TableSectionIndexView::rectForIndex(int index) const
{
    if (index < 0 || index >= m_titles.size())
        return {};
    const int usable = height() - 2 * verticalMargin;
    const double step = double(usable) / m_titles.size();
    // Both edges come from the same formula, so rounding leaves no gap between neighbours. At
    // height 272 with 26 titles, usable is 260 and step 10, and index 3 spans 36 to 46.
    const int top = verticalMargin + int(index * step);
    const int bottom = verticalMargin + int((index + 1) * step);
    return QRect(0, top, width(), qMax(1, bottom - top));
}

int TableSectionIndexView::indexAt(const QPoint &point) const
{
    if (m_titles.isEmpty() || point.x() < 0 || point.x() >= width())
        return -1;
    const int usable = height() - 2 * verticalMargin;
    if (usable <= 0)
        return -1;
    // The inverse of rectForIndex: with the same 272 and 26, y 36 gives 30 * 26 / 260 = 3. Points
    // in the margins or past the ends fall outside the range and are clamped to the first or last
    // title.
    const int index = int((point.y() - verticalMargin) * double(m_titles.size()) / usable);
    return qBound(0, index, int(m_titles.size()) - 1);
}

void TableSectionIndexView::touch(const QPoint &point)
{
    const int index = indexAt(point);
    if (index < 0 || index == m_lastIndex)
        return;
    m_lastIndex = index;
    if (m_handler)
        m_handler(index);
}

void TableSectionIndexView::mousePressEvent(QMouseEvent *event)
{
    m_touching = true;
    // Forgetting the last index lets a new press on the same letter report it again.
    m_lastIndex = -1;
    touch(event->position().toPoint());
    update();
}

void TableSectionIndexView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_touching)
        touch(event->position().toPoint());
}

void TableSectionIndexView::mouseReleaseEvent(QMouseEvent *)
{
    m_touching = false;
    update();
}

void TableSectionIndexView::paintEvent(QPaintEvent *)
{
    const auto sheet = StyleSheet::globalStyleSheet();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_touching) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(sheet->tableIndexTouchColor());
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 12, 12);
    }
    painter.setFont(sheet->tableIndexFont());
    const QColor ink = sheet->tableIndexTextColor();
    for (int index = 0; index < m_titles.size(); ++index) {
        const QRect box = rectForIndex(index);
        if (m_titles.at(index) == TableView::indexSearch()) {
            // The search mark: a small magnifying glass.
            const qreal side = qMin<qreal>(box.height(), 10);
            const QPointF centre(box.center().x() - 1, box.center().y() - 1);
            painter.setPen(QPen(ink, 1.6));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, side * 0.3, side * 0.3);
            painter.drawLine(centre + QPointF(side * 0.22, side * 0.22),
                             centre + QPointF(side * 0.5, side * 0.5));
        } else {
            painter.setPen(ink);
            painter.drawText(box, Qt::AlignCenter, m_titles.at(index));
        }
    }
}
