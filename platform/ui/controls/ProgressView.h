#pragma once

#include <QWidget>

// A thin horizontal bar filled to its progress, from 0 to 1.
class ProgressView : public QWidget
{
    Q_OBJECT

public:
    enum class Style { Default, Bar };

    explicit ProgressView(Style style = Style::Default, QWidget *parent = nullptr);

    Style progressViewStyle() const { return m_style; }
    float progress() const { return m_progress; }
    // Values outside 0...1 are held at the nearer end.
    void setProgress(float progress);

    QSize sizeHint() const override { return {150, m_style == Style::Bar ? 11 : 9}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    float m_progress = 0;
};
