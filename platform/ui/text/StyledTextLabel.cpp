/*
 * Shows one StyledText in a widget and keeps the text colour, highlight, alignment and inset
 * itself, because each new text arrives with its own defaults. configureText pushes those
 * settings, the widget's font and the width left inside the inset to the text, both when a text is
 * set and when one of them changes. A press records a link node's index, and the release acts on
 * it only over the same URL.
 */
#include "StyledTextLabel.h"

#include "platform/ui/media/ImageLoader.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

StyledTextLabel::StyledTextLabel(QWidget *parent) : QWidget(parent)
{
    setFont(StyleSheet::globalStyleSheet()->font());
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

StyledTextLabel::~StyledTextLabel() = default;

void StyledTextLabel::setHtml(const QString &markup)
{
    setText(StyledText::textFromXHTML(markup, false, true));
}

void StyledTextLabel::setPlainText(const QString &text)
{
    setText(StyledText::textWithURLs(text, false));
}

// Takes ownership; null leaves an empty label. The pressed index belongs to the old node list, so
// it is reset before anything can use it against the new one.
void StyledTextLabel::setText(std::unique_ptr<StyledText> text)
{
    m_text = std::move(text);
    m_pressedNode = -1;
    configureText();
    loadMissingImages();
    updateGeometry();
    update();
}

void StyledTextLabel::loadMissingImages()
{
    if (!m_text)
        return;
    ImageLoader &loader = ImageLoader::sharedInstance();
    QStringList asked;
    for (const StyledTextNode &node : m_text->nodes()) {
        if (node.kind != StyledTextNode::Kind::Image || ImageLoader::isLocalURL(node.URL) ||
            asked.contains(node.URL))
            continue;
        // Two images with one URL need a single request; its answer refreshes the whole text.
        asked.append(node.URL);
        const StyledText *text = m_text.get();
        // Schemes the loader refuses answer a null image at once and start nothing.
        loader.imageForURL(node.URL, this, [this, text](const QImage &image) {
            // The captured pointer is compared, never followed: if m_text points elsewhere when
            // the picture arrives, the answer is dropped.
            if (image.isNull() || m_text.get() != text)
                return;
            m_text->reloadImages();
            updateGeometry();
            update();
        });
    }
}

void StyledTextLabel::configureText()
{
    if (!m_text)
        return;
    m_text->setFont(font());
    m_text->setTextColor(m_textColor);
    m_text->setHighlighted(m_highlighted);
    m_text->setAlignment(m_alignment);
    // A width of 200 with insets of 10 at each side gives 180; a label narrower than its insets
    // gives 0, not a negative width.
    m_text->setWidth(std::max<qreal>(0, width() - m_contentInset.left() - m_contentInset.right()));
}

void StyledTextLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    configureText();
    update();
}

void StyledTextLabel::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    configureText();
    update();
}

void StyledTextLabel::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    configureText();
    update();
}

void StyledTextLabel::setContentInset(const QMarginsF &inset)
{
    m_contentInset = inset;
    configureText();
    updateGeometry();
    update();
}

void StyledTextLabel::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

int StyledTextLabel::heightForWidth(int width) const
{
    if (!m_text)
        return int(std::ceil(m_contentInset.top() + m_contentInset.bottom()));
    // Borrows the live text to measure: at width 200 with insets of 10 at each side and 5 above
    // and below, text 41.2 high at 180 gives 51.2, rounded up to 52. The old width must go back,
    // since painting uses it.
    const qreal saved = m_text->width();
    m_text->setWidth(std::max<qreal>(0, width - m_contentInset.left() - m_contentInset.right()));
    const qreal height = m_text->height();
    m_text->setWidth(saved);
    return int(std::ceil(height + m_contentInset.top() + m_contentInset.bottom()));
}

QSize StyledTextLabel::sizeHint() const
{
    return QSize(width(), heightForWidth(width()));
}

void StyledTextLabel::sizeToFit()
{
    resize(width(), heightForWidth(width()));
}

const StyledTextNode *StyledTextLabel::nodeAtPoint(const QPointF &point) const
{
    if (!m_text)
        return nullptr;
    // Moves the point from view to text coordinates, the reverse of paintEvent's offset.
    return m_text->hitTest(point - QPointF(m_contentInset.left(), m_contentInset.top()));
}

void StyledTextLabel::clearLinkHighlight()
{
    m_pressedNode = -1;
    if (m_text)
        m_text->setHighlightedNodeIndex(-1);
    update();
}

void StyledTextLabel::linkTapped(const StyledTextNode &link)
{
    Q_EMIT linkActivated(link.URL);
    // Links in styled text come from messages and pages: the navigator treats them as outside
    // URLs, so they never reach an object's operation.
    if (!link.URL.isEmpty()) {
        URLAction action;
        action.fromOutside = true;
        Navigator::sharedInstance().openURL(link.URL, action);
    }
}

void StyledTextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_backgroundColor.alpha() > 0)
        painter.fillRect(rect(), m_backgroundColor);
    if (m_text)
        m_text->draw(painter, QPointF(m_contentInset.left(), m_contentInset.top()));
}

void StyledTextLabel::resizeEvent(QResizeEvent *event)
{
    configureText();
    QWidget::resizeEvent(event);
}

void StyledTextLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        configureText();
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

void StyledTextLabel::mousePressEvent(QMouseEvent *event)
{
    const StyledTextNode *node = nodeAtPoint(event->position());
    if (!node || !node->isLink()) {
        event->ignore();
        return;
    }
    // hitTest points into this same list, so the subtraction yields the node's index.
    m_pressedNode = int(node - m_text->nodes().data());
    m_text->setHighlightedNodeIndex(m_pressedNode);
    update();
    event->accept();
}

void StyledTextLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressedNode < 0 || !m_text) {
        event->ignore();
        return;
    }
    const StyledTextNode *node = nodeAtPoint(event->position());
    // URLs are compared, not nodes: a link with a bold word in it is several nodes, and sliding
    // from one to another still counts.
    const bool sameLink =
        node && node->isLink() && node->URL == m_text->nodes().value(m_pressedNode).URL;
    // A copy, taken before clearLinkHighlight resets m_pressedNode; a slot on linkActivated may
    // call setText and destroy the nodes.
    const StyledTextNode link = m_text->nodes().value(m_pressedNode);
    clearLinkHighlight();
    event->accept();
    if (sameLink)
        linkTapped(link);
}
