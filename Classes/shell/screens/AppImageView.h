#pragma once

#include "platform/ui/media/URLImageView.h"

// An image view that holds no picture: whatever it is given, by URL or directly, it shows
// nothing and answers a null image.
class AppImageView : public URLImageView
{
    Q_OBJECT

public:
    explicit AppImageView(QWidget *parent = nullptr);

    // Ignores the picture.
    void setImage(const QImage &image);
    QImage image() const { return QImage(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
