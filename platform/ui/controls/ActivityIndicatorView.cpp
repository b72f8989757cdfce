/*
 * A repeating timer advances a step counter through 0 to 11 and asks for a repaint; painting turns
 * the counter into each spoke's opacity, which makes the ring seem to turn. Stopping blanks the
 * widget but keeps the step, so a later start goes on from there.
 */
#include "ActivityIndicatorView.h"

#include "platform/ui/app/Animation.h"

#include <QPainter>
#include <QTimer>

ActivityIndicatorView::ActivityIndicatorView(QWidget *parent)
    : QWidget(parent), m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void ActivityIndicatorView::startAnimating()
{
    m_animating = true;
    if (!Animation::durationsDisabled())
        m_timer->start();
    update();
}

void ActivityIndicatorView::stopAnimating()
{
    m_animating = false;
    m_timer->stop();
    update();
}

void ActivityIndicatorView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ActivityIndicatorView::paintEvent(QPaintEvent *)
{
    if (!m_animating)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(m_color);
    pen.setWidthF(qMax(1.5, side / 10.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < 12; ++spoke) {
        QColor shade = m_color;
        // The brightest spoke is the one just before m_step: at step 0 spoke 11 has alpha 1.0 and
        // spoke 0 has 0.25; at step 1 spoke 0 has 1.0. Adding 12 keeps the remainder from going
        // negative.
        shade.setAlphaF(0.25 + 0.75 * (((spoke - m_step + 12) % 12) / 11.0));
        pen.setColor(shade);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.45));
        painter.rotate(30);
    }
}
