#pragma once

#include <QSize>
#include <QString>

#include <memory>

// One picture of a photo source: where it is (an image URL of the image loader), its caption
// and its size when known.
class Photo
{
public:
    Photo(QString URL, QString caption = QString(), QSize size = QSize())
        : m_URL(std::move(URL)), m_caption(std::move(caption)), m_size(size)
    {}

    QString URL() const { return m_URL; }
    QString caption() const { return m_caption; }
    QSize size() const { return m_size; }

private:
    QString m_URL;
    QString m_caption;
    QSize m_size;
};

using PhotoPtr = std::shared_ptr<Photo>;
