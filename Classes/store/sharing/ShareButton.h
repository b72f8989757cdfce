#pragma once

#include "platform/ui/styles/StretchableImage.h"

#include <QAbstractButton>
#include <QImage>

// A large button of the tell-a-friend screen: a stretchable background picture, and on it either
// a centred picture or a bold 20-point title with a dark shadow one point above it. As tall as its
// background picture.
class ShareButton : public QAbstractButton
{
    Q_OBJECT

public:
    ShareButton(const StretchableImage &background, QWidget *parent = nullptr);

    void setForegroundImage(const QImage &image);
    QImage foregroundImage() const { return m_foreground; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StretchableImage m_background;
    QImage m_foreground;
};
