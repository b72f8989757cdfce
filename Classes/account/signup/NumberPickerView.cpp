/*
 * Draws one wheel row by hand instead of using child widgets. The constructor keeps the title and
 * picture and gives the row its starting size; each repaint works out both positions again from
 * the current width and height. The title starts at a fixed column whether or not there is a
 * picture, so rows with and without one line up.
 */
#include "NumberPickerView.h"

#include "platform/foundation/Device.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kNumberRowHeight = 44;
constexpr int kNumberRowWidth = 280;
constexpr int kNumberImageX = 10;
constexpr int kNumberTitleX = 50;
constexpr int kNumberTitleLine = 18;
constexpr int kNumberTitleMinimum = 16;

} // namespace

NumberPickerView::NumberPickerView(const QString &title, const QImage &image, QWidget *parent)
    : QWidget(parent), m_title(title), m_image(image)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(title);
    resize(kNumberRowWidth, kNumberRowHeight);
}

int NumberPickerView::viewHeight()
{
    return kNumberRowHeight;
}

int NumberPickerView::viewWidth()
{
    return Device::current().screenSize().width() - 40;
}

QSize NumberPickerView::sizeHint() const
{
    return {kNumberRowWidth, kNumberRowHeight};
}

void NumberPickerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_image.isNull()) {
        // The picture fits a box 32 wide and as tall as the row, keeping its shape: in a 44-high
        // row, 64x32 becomes 32x16 and is drawn at y = 14.
        const QSize size = m_image.size().scaled(QSize(32, height()), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint(kNumberImageX, (height() - size.height()) / 2), size),
                          m_image);
    }
    // At the starting width of 280 this leaves 280 - 50 - 4 = 226 for the title.
    const int available = width() - kNumberTitleX - 4;
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(kNumberTitleLine);
    if (QFontMetrics(font).horizontalAdvance(m_title) > available)
        font.setPixelSize(kNumberTitleMinimum);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const QRect line(kNumberTitleX, (height() - kNumberTitleLine) / 2 - 2, available,
                     kNumberTitleLine + 4);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(m_title, Qt::ElideRight, available));
}
