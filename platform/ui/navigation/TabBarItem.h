#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// A tab's button: title, image and a tag that screens use to tell tabs apart.
class TabBarItem : public QObject
{
    Q_OBJECT

public:
    TabBarItem(const QString &title, const QImage &image, int tag, QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

Q_SIGNALS:
    void changed();

private:
    QString m_title;
    QImage m_image;
    int m_tag = 0;
};
