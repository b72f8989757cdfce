#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// A navigation URL taken apart: "tt://thread/5?x=1" has the scheme "tt", the components
// ["thread", "5"] and the query {"x": "1"}. Components and query values are percent-decoded
// exactly once. A text without a scheme is invalid.
class NavigatorURL
{
public:
    static NavigatorURL parse(const QString &url);

    bool isValid() const { return m_valid; }
    QString text() const { return m_text; }
    QString scheme() const { return m_scheme; }
    QStringList components() const { return m_components; }
    QVariantMap query() const { return m_query; }

private:
    bool m_valid = false;
    QString m_text;
    QString m_scheme;
    QStringList m_components;
    QVariantMap m_query;
};
