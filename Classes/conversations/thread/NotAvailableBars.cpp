/*
 * Lays out an icon and a line of text in a styled bar, measuring from half the bar's height. The
 * constructor creates both labels at their natural sizes, and each resize moves them. The two
 * subclasses differ just in the localized text they pass up.
 */
#include "NotAvailableBars.h"

#include "Classes/shell/styles/HiResImage.h"
#include "platform/foundation/Localizer.h"

#include <QLabel>
#include <QPixmap>

using namespace Qt::StringLiterals;

NotAvailableBar::NotAvailableBar(const QString &text, QWidget *parent) : StyledView(parent)
{
    setStyleWithSelector(u"recipientsNotAvailableBarStyle"_s);

    m_imageView = new QLabel(this);
    const QImage image = HiResImage::imageNamed(u"offline-32x32.png"_s);
    // Without a picture the label is given no size, so the text moves left to half the height plus
    // the gap.
    if (!image.isNull()) {
        const QPixmap pixmap = QPixmap::fromImage(image);
        m_imageView->setPixmap(pixmap);
        // The size is in points, not pixels: a 64-pixel image with a device pixel ratio of 2 takes
        // 32 points.
        m_imageView->resize(pixmap.deviceIndependentSize().toSize());
    } else {
        m_imageView->resize(0, 0);
    }

    m_label = new QLabel(text, this);
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    m_label->setStyleSheet(u"color: white; background: transparent;"_s);
    m_label->adjustSize();
}

void NotAvailableBar::resizeEvent(QResizeEvent *event)
{
    StyledView::resizeEvent(event);
    layoutSubviews();
}

void NotAvailableBar::layoutSubviews()
{
    // In a bar 40 high with a 32 x 32 picture, half is 20: the picture goes to (20, 4), and the
    // text starts at x 20 + 32 + 10 = 62; a text 16 high gets y 12.
    const int half = height() / 2;
    const QSize image = m_imageView->size();
    m_imageView->move(half, half - image.height() / 2);
    const QSize text = m_label->sizeHint();
    m_label->setGeometry(half + image.width() + kTextGap, half - text.height() / 2, text.width(),
                         text.height());
}

RecipientsNotAvailableBar::RecipientsNotAvailableBar(QWidget *parent)
    : NotAvailableBar(Localizer::localizedString(u"Contact is unavailable"_s), parent)
{}

ChatServicesNotAvailableBar::ChatServicesNotAvailableBar(QWidget *parent)
    : NotAvailableBar(Localizer::localizedString(u"Chat Service is unavailable"_s), parent)
{}
