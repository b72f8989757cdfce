#pragma once

#include <QString>
#include <QVariant>

#include <memory>

// One icon of a launcher: its title, the URL of its image ("bundle://..." and the other image
// URLs), the URL it leads to, and whether edit mode may delete it.
class LauncherItem
{
public:
    static std::shared_ptr<LauncherItem> itemWithTitle(const QString &title, const QString &image,
                                                       const QString &URL, bool canDelete = false)
    {
        auto item = std::make_shared<LauncherItem>();
        item->m_title = title;
        item->m_image = image;
        item->m_URL = URL;
        item->m_canDelete = canDelete;
        return item;
    }

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString image() const { return m_image; }
    void setImage(const QString &image) { m_image = image; }
    QString URL() const { return m_URL; }
    void setURL(const QString &URL) { m_URL = URL; }
    bool canDelete() const { return m_canDelete; }
    void setCanDelete(bool canDelete) { m_canDelete = canDelete; }
    QVariant userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariant &userInfo) { m_userInfo = userInfo; }

private:
    QString m_title;
    QString m_image;
    QString m_URL;
    bool m_canDelete = false;
    QVariant m_userInfo;
};

using LauncherItemPtr = std::shared_ptr<LauncherItem>;
