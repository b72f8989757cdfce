#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFontMetricsF>

// A text button that looks like a link: its title in a colour with a line under the text
// (not under the whole button), in the highlighted colour while pressed.
class UnderlinedButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit UnderlinedButton(QWidget *parent = nullptr);

    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);
    QColor highlightedTitleColor() const { return m_highlightedTitleColor; }
    void setHighlightedTitleColor(const QColor &color);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment);

    // Where the title and its underline are drawn in the button.
    QRectF titleRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The height of the underline for the title drawn in `title`; by default one point under
    // the baseline.
    virtual qreal underlineY(const QRectF &title, const QFontMetricsF &metrics) const;

private:
    QColor m_titleColor;
    QColor m_highlightedTitleColor;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};
