#pragma once

#include "StyledView.h"

#include <QColor>

// A styled view that shows one line of text: the chain's text style draws it; a chain without
// one (or no chain) draws it in the label's font, colour and alignment.
class StyledLabel : public StyledView
{
    Q_OBJECT

public:
    explicit StyledLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment);

    // The size the chain needs around the text.
    QSize sizeThatFits() const;
    void sizeToFit();
    QSize sizeHint() const override { return sizeThatFits(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void prepareContext(StyleContext &context) const override;

private:
    QString m_text;
    QColor m_textColor = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};
