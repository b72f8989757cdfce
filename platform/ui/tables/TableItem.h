#pragma once

#include <QVariant>

#include <memory>

// A row of a table as a plain object: data sources hold items and cells render them. Every item
// carries `userInfo`, a value of the screen's choosing (a recipient, a service).
class TableItem
{
public:
    virtual ~TableItem() = default;

    QVariant userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariant &userInfo) { m_userInfo = userInfo; }

private:
    QVariant m_userInfo;
};

using TableItemPtr = std::shared_ptr<TableItem>;
