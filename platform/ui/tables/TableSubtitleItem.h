#pragma once

#include "TableTextItem.h"

#include <QImage>

// A text row with a smaller subtitle under it and an optional picture loaded from `imageURL`;
// `defaultImage` shows while the picture loads and when it cannot load.
class TableSubtitleItem : public TableTextItem
{
public:
    static std::shared_ptr<TableSubtitleItem> itemWithText(const QString &text,
                                                           const QString &subtitle,
                                                           const QString &imageURL = {},
                                                           const QString &URL = {})
    {
        auto item = std::make_shared<TableSubtitleItem>();
        item->setText(text);
        item->setSubtitle(subtitle);
        item->setImageURL(imageURL);
        item->setURL(URL);
        return item;
    }

    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString &subtitle) { m_subtitle = subtitle; }
    QString imageURL() const { return m_imageURL; }
    void setImageURL(const QString &url) { m_imageURL = url; }
    QImage defaultImage() const { return m_defaultImage; }
    void setDefaultImage(const QImage &image) { m_defaultImage = image; }

private:
    QString m_subtitle;
    QString m_imageURL;
    QImage m_defaultImage;
};
