#pragma once

#include <QWidget>

class QTimer;

// A spinning activity indicator: twelve spokes that turn while animating. Under tests, where
// animations take no time, it shows its spokes without turning.
class ActivityIndicatorView : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityIndicatorView(QWidget *parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    QColor m_color = QColor(128, 128, 128);
    bool m_animating = false;
    int m_step = 0;
};
