#pragma once

#include "TableTextItem.h"

#include <QImage>
#include <QSize>

// A text row with a picture at its left, loaded from `imageURL` ("bundle://Checkmark-32.png");
// `defaultImage` shows while it loads and when it cannot load.
class TableImageItem : public TableTextItem
{
public:
    // How the picture is drawn: its size (empty: the image's own size, at most the row height)
    // and the radius of its rounded corners.
    struct ImageStyle
    {
        QSize size;
        int cornerRadius = 0;
    };

    static std::shared_ptr<TableImageItem>
    itemWithText(const QString &text, const QString &imageURL, const QString &URL = {})
    {
        auto item = std::make_shared<TableImageItem>();
        item->setText(text);
        item->setImageURL(imageURL);
        item->setURL(URL);
        return item;
    }

    QString imageURL() const { return m_imageURL; }
    void setImageURL(const QString &url) { m_imageURL = url; }
    QImage defaultImage() const { return m_defaultImage; }
    void setDefaultImage(const QImage &image) { m_defaultImage = image; }
    ImageStyle imageStyle() const { return m_imageStyle; }
    void setImageStyle(const ImageStyle &style) { m_imageStyle = style; }

private:
    QString m_imageURL;
    QImage m_defaultImage;
    ImageStyle m_imageStyle;
};
