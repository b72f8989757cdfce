/*
 * Places two labels and a spinner by hand and paints the image itself. The setters for text, image
 * and activity end in layoutParts, which works out positions from the current size and contents
 * and leaves the image's place in m_imageRect for paintEvent. Whether the view is loading is not
 * stored separately: the spinner's animation state is the one source, and both the text colour and
 * the layout follow it.
 */
#include "TableStateView.h"

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QLabel>
#include <QPainter>

TableStateView::TableStateView(QWidget *parent)
    : QWidget(parent), m_title(new QLabel(this)), m_subtitle(new QLabel(this)),
      m_spinner(new ActivityIndicatorView(this))
{
    const auto sheet = StyleSheet::globalStyleSheet();
    setBackgroundColor(sheet->tableStateBackgroundColor());
    m_title->setFont(sheet->tableStateTitleFont());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_subtitle->setFont(sheet->tableStateSubtitleFont());
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_spinner->hide();
    // Asks showsActivity, so the spinner has to exist by now; it is not animating yet, so the
    // labels start in the error colour.
    applyTextColor();
}

QColor TableStateView::backgroundColor() const
{
    // With filling off, the palette's colour is not painted, so the view reports itself as
    // transparent.
    return autoFillBackground() ? palette().color(QPalette::Window) : QColor(Qt::transparent);
}

void TableStateView::setBackgroundColor(const QColor &color)
{
    // A clear colour fills nothing: what lies under the view shows.
    setAutoFillBackground(color.alpha() > 0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
}

void TableStateView::applyTextColor()
{
    // Loading reads as activity; empty and error texts take the table error colour.
    const auto sheet = StyleSheet::globalStyleSheet();
    const QColor color =
        showsActivity() ? sheet->tableActivityTextColor() : sheet->tableErrorTextColor();
    for (QLabel *label : {m_title, m_subtitle}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
}

QString TableStateView::title() const
{
    return m_title->text();
}

void TableStateView::setTitle(const QString &title)
{
    m_title->setText(title);
    layoutParts();
}

QString TableStateView::subtitle() const
{
    return m_subtitle->text();
}

void TableStateView::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    layoutParts();
}

void TableStateView::setImage(const QImage &image)
{
    m_image = image;
    layoutParts();
}

bool TableStateView::showsActivity() const
{
    return m_spinner->isAnimating();
}

void TableStateView::setShowsActivity(bool shows)
{
    m_spinner->setVisible(shows);
    if (shows)
        m_spinner->startAnimating();
    else
        m_spinner->stopAnimating();
    // The spinner has to be started or stopped before these two calls, because both read
    // showsActivity to choose the colour and the arrangement.
    applyTextColor();
    layoutParts();
}

void TableStateView::layoutParts()
{
    const int margin = 20;
    const int w = qMax(0, width() - 2 * margin);
    // An empty text counts as no height, so it takes no room in the centred block.
    const int titleHeight = m_title->text().isEmpty() ? 0 : m_title->heightForWidth(w);
    const int subtitleHeight = m_subtitle->text().isEmpty() ? 0 : m_subtitle->heightForWidth(w);
    const QSize imageSize = m_image.isNull() ? QSize() : m_image.size().boundedTo({120, 120});
    if (showsActivity()) {
        // The spinner sits before the title on one line.
        const int spinner = 20;
        const int textWidth = qMin(w - spinner - 8, m_title->sizeHint().width());
        // Spinner, gap of 8 and title are centred as one unit. In a view 320 wide with a title 100
        // wide, left is (320 - 20 - 8 - 100) / 2 = 96 and the title starts at 124.
        const int left = (width() - spinner - 8 - textWidth) / 2;
        const int top = (height() - qMax(spinner, titleHeight)) / 2;
        m_spinner->setGeometry(left, top, spinner, spinner);
        m_title->setGeometry(left + spinner + 8, top, textWidth, qMax(spinner, titleHeight));
        m_subtitle->setGeometry(margin, top + qMax(spinner, titleHeight) + 4, w, subtitleHeight);
        // An empty rectangle keeps paintEvent from drawing the image while loading; m_image itself
        // stays for when the activity ends.
        m_imageRect = QRect();
        update();
        return;
    }
    const int gap = 8;
    // The image, title and subtitle are stacked and centred vertically. At height 416 with an
    // image 100 high, a title of 20 and a subtitle of 16, total is 152, so the image starts at
    // 132, the title at 240 and the subtitle at 268.
    const int total = imageSize.height() + (imageSize.isValid() ? gap : 0) + titleHeight +
                      (subtitleHeight ? gap + subtitleHeight : 0);
    int y = (height() - total) / 2;
    m_imageRect = imageSize.isValid() ? QRect((width() - imageSize.width()) / 2, y,
                                              imageSize.width(), imageSize.height())
                                      : QRect();
    if (imageSize.isValid())
        y += imageSize.height() + gap;
    m_title->setGeometry(margin, y, w, titleHeight);
    y += titleHeight + gap;
    m_subtitle->setGeometry(margin, y, w, subtitleHeight);
    update();
}

void TableStateView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void TableStateView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull() || m_imageRect.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(m_imageRect, m_image);
}
