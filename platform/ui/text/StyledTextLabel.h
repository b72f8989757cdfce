#pragma once

#include "StyledText.h"

#include <QMarginsF>
#include <QWidget>

#include <memory>

// A view that shows styled text laid out to its width (less the content inset). Pictures that
// are not at hand yet are downloaded, and the text is laid out again as each arrives. A tap on a
// link draws the link pressed while the finger is down; letting go over the same link reports
// it through linkTapped, which opens the link's URL through the navigator unless a subclass
// decides otherwise.
class StyledTextLabel : public QWidget
{
    Q_OBJECT

public:
    explicit StyledTextLabel(QWidget *parent = nullptr);
    ~StyledTextLabel() override;

    // Markup with link detection, line-break characters laid out as spaces.
    void setHtml(const QString &markup);
    // Plain text (no markup) with link detection.
    void setPlainText(const QString &text);
    void setText(std::unique_ptr<StyledText> text);
    StyledText *text() const { return m_text.get(); }

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    // Every node in the style sheet's highlighted colour (the row is selected).
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment);
    QMarginsF contentInset() const { return m_contentInset; }
    void setContentInset(const QMarginsF &inset);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    // The height the text needs at `width`, inset included.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;
    void sizeToFit();

    // The node under `point` in view coordinates, or null.
    const StyledTextNode *nodeAtPoint(const QPointF &point) const;
    // Clears a pressed link's highlight.
    void clearLinkHighlight();

Q_SIGNALS:
    void linkActivated(const QString &URL);

protected:
    // A released tap on a link; the base opens its URL through the navigator.
    virtual void linkTapped(const StyledTextNode &link);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void configureText();
    void loadMissingImages();

    std::unique_ptr<StyledText> m_text;
    QColor m_textColor = Qt::black;
    bool m_highlighted = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QMarginsF m_contentInset;
    QColor m_backgroundColor = Qt::transparent;
    int m_pressedNode = -1;
};
