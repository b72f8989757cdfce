#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A picture loaded by URL through the ImageLoader. The default image shows while it loads and
// whenever the URL gives no image. The picture is scaled to fill the view, with rounded corners
// when asked.
class URLImageView : public QWidget
{
    Q_OBJECT

public:
    explicit URLImageView(QWidget *parent = nullptr);

    QString urlPath() const { return m_urlPath; }
    void setUrlPath(const QString &url);
    QImage defaultImage() const { return m_defaultImage; }
    void setDefaultImage(const QImage &image);
    // The loaded picture, or a null image while none is loaded.
    QImage loadedImage() const { return m_loaded; }
    // What the view shows: the loaded picture, else the default image.
    QImage image() const { return m_loaded.isNull() ? m_defaultImage : m_loaded; }
    // Shows an image directly, with no URL.
    void setImage(const QImage &image);
    int cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(int radius);
    bool hasImage() const { return !image().isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_urlPath;
    QImage m_defaultImage;
    QImage m_loaded;
    int m_cornerRadius = 0;
    quint64 m_generation = 0;
};
