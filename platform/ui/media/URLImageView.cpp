/*
 * Shows one picture, set directly or loaded by URL, and falls back to the default image. Each new
 * URL or direct image raises m_generation, and a download's answer counts only if its number is
 * still current.
 */
#include "URLImageView.h"

#include "ImageLoader.h"

#include <QPainter>
#include <QPainterPath>

URLImageView::URLImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void URLImageView::setUrlPath(const QString &url)
{
    // The same URL is requested again only if it has given no picture so far.
    if (url == m_urlPath && !m_loaded.isNull())
        return;
    m_urlPath = url;
    m_loaded = QImage();
    // A cell reused for another row may still await the previous row's download.
    const quint64 generation = ++m_generation;
    if (!url.isEmpty()) {
        // A local or cached image comes back as the return value; the callback serves downloads
        // only.
        m_loaded =
            ImageLoader::sharedInstance().imageForURL(url, this, [this, generation](QImage image) {
                // If row A asked as 1 and row B as 2, A's late answer is dropped.
                if (generation != m_generation)
                    return;
                m_loaded = image;
                update();
            });
    }
    update();
}

void URLImageView::setDefaultImage(const QImage &image)
{
    m_defaultImage = image;
    update();
}

void URLImageView::setImage(const QImage &image)
{
    // Keeps a pending download from replacing this image.
    ++m_generation;
    m_urlPath.clear();
    m_loaded = image;
    update();
}

void URLImageView::setCornerRadius(int radius)
{
    m_cornerRadius = radius;
    update();
}

void URLImageView::paintEvent(QPaintEvent *)
{
    const QImage shown = image();
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    // Stretched to the whole view; the aspect ratio is not kept.
    painter.drawImage(rect(), shown);
}
