#pragma once

#include "LauncherItem.h"

#include <QAbstractButton>

class URLImageView;

// The icon of a launcher item: its picture by URL over its title, and in edit mode a delete
// badge in the top-left corner for items that can be deleted.
class LauncherButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LauncherButton(const LauncherItemPtr &item, QWidget *parent = nullptr);

    LauncherItemPtr item() const { return m_item; }
    URLImageView *imageView() const { return m_imageView; }
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    QRect deleteBadgeRect() const;

Q_SIGNALS:
    void deleteTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    LauncherItemPtr m_item;
    URLImageView *m_imageView = nullptr;
    bool m_editing = false;
};
