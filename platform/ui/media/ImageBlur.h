#pragma once

#include <QImage>

// A Gaussian-like blur for shadows: three box-blur passes in each direction over a
// premultiplied ARGB image.
class ImageBlur
{
public:
    static void blur(QImage &image, qreal radius);
};
