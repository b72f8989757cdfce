#pragma once

#include "TableItem.h"

#include <QString>

// An item that a tap can follow: `URL` opens through the navigator when the row is selected,
// `accessoryURL` when its detail-disclosure button is pressed.
class TableLinkedItem : public TableItem
{
public:
    QString URL() const { return m_url; }
    void setURL(const QString &url) { m_url = url; }
    QString accessoryURL() const { return m_accessoryURL; }
    void setAccessoryURL(const QString &url) { m_accessoryURL = url; }

private:
    QString m_url;
    QString m_accessoryURL;
};
