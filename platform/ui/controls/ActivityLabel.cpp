/*
 * Lays out and paints a line of text beside a spinner, with a progress bar as a second child
 * widget. The style picks a box, the text is centred in that box together with the spinner, and
 * both children are then placed relative to the text. Changes to the text, the spinner, the bar or
 * the size therefore go back through layoutParts, while painting works out the same rectangles
 * afresh.
 */
#include "ActivityLabel.h"

#include "ActivityIndicatorView.h"
#include "ProgressView.h"

#include <QPainter>

namespace {
constexpr int margin = 10;
constexpr int spinnerGap = 6;
constexpr int boxWidth = 180;
constexpr int boxHeight = 80;
} // namespace

ActivityLabel::ActivityLabel(Style style, const QString &text, QWidget *parent)
    : QWidget(parent), m_style(style), m_text(text), m_indicator(new ActivityIndicatorView(this)),
      m_progressView(new ProgressView(ProgressView::Style::Default, this))
{
    const bool light = style == Style::WhiteBox || style == Style::BlackBox ||
                       style == Style::BlackBanner || style == Style::White;
    m_indicator->setColor(light ? QColor(Qt::white) : QColor(128, 128, 128));
    m_indicator->startAnimating();
    m_progressView->hide();
    // Both children must exist by now, since the layout asks each for its size hint.
    layoutParts();
}

void ActivityLabel::setText(const QString &text)
{
    m_text = text;
    layoutParts();
    update();
}

bool ActivityLabel::isAnimating() const
{
    return m_indicator->isAnimating();
}

void ActivityLabel::setAnimating(bool animating)
{
    if (animating)
        m_indicator->startAnimating();
    else
        m_indicator->stopAnimating();
    // Hiding the spinner also gives its space back: textRect leaves it out once hidden, so the
    // visibility has to change before layoutParts runs.
    m_indicator->setVisible(animating);
    layoutParts();
    update();
}

void ActivityLabel::setShowsProgress(bool shows)
{
    m_showsProgress = shows;
    m_progressView->setVisible(shows);
    layoutParts();
}

float ActivityLabel::progress() const
{
    return m_progressView->progress();
}

void ActivityLabel::setProgress(float progress)
{
    m_progressView->setProgress(progress);
}

QRect ActivityLabel::boxRect() const
{
    switch (m_style) {
    case Style::WhiteBox:
    case Style::BlackBox:
        // In a label smaller than the box the origin goes negative, which keeps the box centred
        // and lets its edges be cut off: a width of 100 gives x = -40.
        return {(width() - boxWidth) / 2, (height() - boxHeight) / 2, boxWidth, boxHeight};
    case Style::BlackBanner:
        return {0, height() - 44, width(), 44};
    case Style::Gray:
    case Style::White:
        break;
    }
    return rect();
}

QRect ActivityLabel::textRect() const
{
    const QRect box = boxRect();
    const QFontMetrics metrics(font());
    // isHidden tells whether the spinner was hidden explicitly. isVisible would also be false
    // while the label itself is not yet shown, and the first layout would then leave no room for
    // the spinner.
    const int spinner = !m_indicator->isHidden() ? m_indicator->sizeHint().width() + spinnerGap : 0;
    const int textWidth =
        std::min(metrics.horizontalAdvance(m_text), box.width() - 2 * margin - spinner);
    // Centres spinner and text as one group. In a 180 wide box at x = 0 with a 20 wide spinner and
    // 60 of text, the spinner takes 26 with its gap, so the text starts at (180 - 26 - 60) / 2 +
    // 26 = 73 and the spinner at 47, leaving 47 free on either side.
    const int left = box.left() + (box.width() - spinner - textWidth) / 2 + spinner;
    const int top =
        box.top() + (box.height() - metrics.height()) / 2 - (m_showsProgress ? margin : 0);
    return {left, top, textWidth, metrics.height()};
}

void ActivityLabel::layoutParts()
{
    const QRect text = textRect();
    const QSize spinner = m_indicator->sizeHint();
    m_indicator->setGeometry(text.left() - spinnerGap - spinner.width(),
                             text.center().y() - spinner.height() / 2, spinner.width(),
                             spinner.height());
    const QRect box = boxRect();
    m_progressView->setGeometry(box.left() + margin, text.bottom() + margin,
                                box.width() - 2 * margin, m_progressView->sizeHint().height());
}

void ActivityLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void ActivityLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor textColor(100, 100, 100);
    switch (m_style) {
    case Style::Gray:
        painter.fillRect(rect(), Qt::white);
        break;
    case Style::White:
        textColor = Qt::white;
        break;
    case Style::WhiteBox:
        // WhiteBox is the black box with the whole label dimmed first, so it goes on into the next
        // case.
        painter.fillRect(rect(), QColor(0, 0, 0, 90));
        [[fallthrough]];
    case Style::BlackBox:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 180));
        painter.drawRoundedRect(boxRect(), 10, 10);
        textColor = Qt::white;
        break;
    case Style::BlackBanner:
        painter.fillRect(boxRect(), QColor(0, 0, 0, 200));
        textColor = Qt::white;
        break;
    }
    painter.setPen(textColor);
    const QRect text = textRect();
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, text.width()));
}
