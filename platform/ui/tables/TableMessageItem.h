#pragma once

#include "TableTextItem.h"

#include <QDateTime>

// A message row: a bold title with the timestamp at its right, a caption under it and the start
// of the message text, with a picture at the left loaded from `imageURL`.
class TableMessageItem : public TableTextItem
{
public:
    static std::shared_ptr<TableMessageItem>
    itemWithTitle(const QString &title, const QString &caption, const QString &text,
                  const QDateTime &timestamp, const QString &URL = {})
    {
        auto item = std::make_shared<TableMessageItem>();
        item->setTitle(title);
        item->setCaption(caption);
        item->setText(text);
        item->setTimestamp(timestamp);
        item->setURL(URL);
        return item;
    }

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    QDateTime timestamp() const { return m_timestamp; }
    void setTimestamp(const QDateTime &timestamp) { m_timestamp = timestamp; }
    QString imageURL() const { return m_imageURL; }
    void setImageURL(const QString &url) { m_imageURL = url; }
    QImage defaultImage() const { return m_defaultImage; }
    void setDefaultImage(const QImage &image) { m_defaultImage = image; }

private:
    QString m_title;
    QString m_caption;
    QDateTime m_timestamp;
    QString m_imageURL;
    QImage m_defaultImage;
};
