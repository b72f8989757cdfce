/*
 * Blurs an image in place by averaging each row and then each column, three times over. blur
 * prepares the pixel format and the box size, and boxLine handles rows and columns alike through
 * its stride.
 */
#include "ImageBlur.h"

#include <cmath>
#include <vector>

namespace {

// One box pass along a line of `count` pixels spaced `stride` apart, `r` pixels each side.
void boxLine(QRgb *line, int count, int stride, int r, std::vector<QRgb> &scratch)
{
    // The line is overwritten as the window moves, so the old values are read from a copy.
    scratch.resize(count);
    for (int i = 0; i < count; ++i)
        scratch[i] = line[i * stride];
    const int window = 2 * r + 1;
    int sums[4] = {0, 0, 0, 0};
    auto add = [&](QRgb p, int sign) {
        sums[0] += sign * qAlpha(p);
        sums[1] += sign * qRed(p);
        sums[2] += sign * qGreen(p);
        sums[3] += sign * qBlue(p);
    };
    auto at = [&](int i) {
        // Pixels past either end count as transparent, so edges fade out.
        return (i < 0 || i >= count) ? QRgb(0) : scratch[i];
    };
    for (int i = -r; i <= r; ++i)
        add(at(i), 1);
    // The sums slide instead of being rebuilt: with r = 1, alphas 0, 90, 0 become 30, 30, 30.
    for (int i = 0; i < count; ++i) {
        line[i * stride] =
            qRgba(sums[1] / window, sums[2] / window, sums[3] / window, sums[0] / window);
        add(at(i - r), -1);
        add(at(i + r + 1), 1);
    }
}

} // namespace

void ImageBlur::blur(QImage &image, qreal radius)
{
    if (radius <= 0 || image.isNull())
        return;
    // Premultiplied colours keep transparent pixels from tinting the average.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of this size approximate a Gaussian of standard deviation radius / 2.
    const int r = std::max(1, int(std::lround(radius / 2)));
    const int w = image.width();
    const int h = image.height();
    const int stride = int(image.bytesPerLine() / sizeof(QRgb));
    auto *bits = reinterpret_cast<QRgb *>(image.bits());
    std::vector<QRgb> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxLine(bits + y * stride, w, 1, r, scratch);
        for (int x = 0; x < w; ++x)
            boxLine(bits + x, h, stride, r, scratch);
    }
}
