#pragma once

#include <QImage>
#include <QWidget>

// The picture of a banner, scaled into the view; a click on a shown picture emits clicked().
// Main thread only.
class BannerPictureView : public QWidget
{
    Q_OBJECT

public:
    explicit BannerPictureView(QWidget *parent = nullptr);

    QImage picture() const { return m_picture; }
    void setPicture(const QImage &picture);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
    bool m_pressed = false;
};
