/*
 * Picks a style chain, title and image by control state and paints or measures the button with
 * them. The state comes from the widget's enabled, down and checked flags plus the selected mark;
 * missing entries fall back to Normal. Painting and sizing both start from a fresh StyleContext
 * made by contextForState, so nothing a chain changes in it carries over to the next paint.
 */
#include "StyledButton.h"

#include "StyleSheet.h"
#include "TextStyle.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

const ControlState allStates[] = {ControlState::Normal, ControlState::Highlighted,
                                  ControlState::Disabled, ControlState::Selected};

// Room between a launcher icon and its title.
constexpr qreal imageTitleGap = 4;

} // namespace

StyledButton::StyledButton(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(StyleSheet::globalStyleSheet()->font());
}

void StyledButton::setStylesWithSelector(const QString &selector)
{
    // The chains are fetched once, here; a sheet installed later takes effect only when this is
    // called again. An unknown selector clears all four states, which leaves the plain text
    // drawing.
    const auto sheet = StyleSheet::globalStyleSheet();
    for (ControlState state : allStates)
        setStyleForState(sheet->styleWithSelector(selector, state), state);
}

void StyledButton::setStyleForState(std::shared_ptr<Style> style, ControlState state)
{
    if (style)
        m_styles.insert(state, std::move(style));
    else
        m_styles.remove(state);
    updateGeometry();
    update();
}

std::shared_ptr<Style> StyledButton::styleForState(ControlState state) const
{
    if (auto style = m_styles.value(state))
        return style;
    return m_styles.value(ControlState::Normal);
}

void StyledButton::setTitleForState(const QString &title, ControlState state)
{
    m_titles.insert(state, title);
    if (state == ControlState::Normal)
        setText(title);
    updateGeometry();
    update();
}

QString StyledButton::titleForState(ControlState state) const
{
    // Testing for the key rather than for empty text lets a state have a deliberately empty title.
    return m_titles.contains(state) ? m_titles.value(state) : m_titles.value(ControlState::Normal);
}

void StyledButton::setImageForState(const QImage &image, ControlState state)
{
    m_images.insert(state, image);
    update();
}

QImage StyledButton::imageForState(ControlState state) const
{
    return m_images.contains(state) ? m_images.value(state) : m_images.value(ControlState::Normal);
}

void StyledButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

ControlState StyledButton::state() const
{
    // The order of these tests is the precedence: a disabled button that is also checked reports
    // Disabled, and a pressed selected one Highlighted.
    if (!isEnabled())
        return ControlState::Disabled;
    if (isDown())
        return ControlState::Highlighted;
    if (m_selected || isChecked())
        return ControlState::Selected;
    return ControlState::Normal;
}

StyleContext StyledButton::contextForState(ControlState state) const
{
    StyleContext context;
    context.font = font();
    context.text = titleForState(state);
    context.image = imageForState(state);
    context.textColor = Qt::black;
    context.textAlignment = Qt::AlignCenter;
    return context;
}

void StyledButton::paintEvent(QPaintEvent *)
{
    const ControlState current = state();
    const std::shared_ptr<Style> style = styleForState(current);
    QPainter painter(this);
    StyleContext context = contextForState(current);
    context.painter = &painter;
    context.frame = QRectF(rect());
    if (!style) {
        painter.setFont(context.font);
        painter.drawText(context.frame, Qt::AlignCenter, context.text);
        return;
    }
    if (const std::shared_ptr<Style> imagePart = style->styleForPart(QStringLiteral("image"))) {
        // The icon takes the space above one line of title.
        const qreal titleHeight = std::ceil(QFontMetricsF(context.font).height());
        StyleContext imageContext = context;
        imageContext.text.clear();
        // With a frame from 0 to 80 and a title line of 14, the icon ends at 80 - 14 - 4 = 62 and
        // the title starts at 66.
        imageContext.frame.setBottom(context.frame.bottom() - titleHeight - imageTitleGap);
        imagePart->draw(imageContext);
        // Style::draw has put the frame back, so its bottom is still the icon's lower edge.
        context.frame.setTop(imageContext.frame.bottom() + imageTitleGap);
        // Cleared so that the main chain does not get the icon a second time.
        context.image = QImage();
    }
    style->draw(context);
}

void StyledButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QAbstractButton::changeEvent(event);
}

QSize StyledButton::sizeThatFits() const
{
    const ControlState current = state();
    StyleContext context = contextForState(current);
    QSizeF size;
    if (const auto style = styleForState(current)) {
        size = style->addToSize({}, context);
        // Without a text element the chain has not counted the title, so its extent is added here.
        if (!style->firstStyleOfType<TextStyle>()) {
            const QFontMetricsF metrics(context.font);
            size += QSizeF(metrics.horizontalAdvance(context.text), metrics.height());
        }
    } else {
        const QFontMetricsF metrics(context.font);
        size = QSizeF(metrics.horizontalAdvance(context.text), metrics.height());
    }
    // Rounds up so that a fractional width such as 40.2 becomes 41 and does not cut the text.
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void StyledButton::sizeToFit()
{
    resize(sizeThatFits());
}
