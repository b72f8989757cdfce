#include "NavigatorURL.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

NavigatorURL NavigatorURL::parse(const QString &url)
{
    NavigatorURL result;
    result.m_text = url;
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch scheme = schemePattern.match(url);
    if (!scheme.hasMatch())
        return result;
    result.m_valid = true;
    result.m_scheme = scheme.captured(1).toLower();
    QString rest = url.mid(scheme.capturedLength());
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    // The fragment is dropped before the query is sought, so a '?' behind the '#' never starts a
    // query.
    const auto fragment = rest.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        rest.truncate(fragment);
    const auto question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        const QString query = rest.mid(question + 1);
        rest.truncate(question);
        for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const auto equals = pair.indexOf(QLatin1Char('='));
            const QString key = decoded(equals < 0 ? pair : pair.left(equals));
            // Only the first '=' splits: "a=b=c" gives "b=c". A repeated key keeps its last value.
            const QString value = equals < 0 ? QString() : decoded(pair.mid(equals + 1));
            if (!key.isEmpty())
                result.m_query.insert(key, value);
        }
    }
    for (const QString &component : rest.split(QLatin1Char('/')))
        result.m_components.append(decoded(component));
    return result;
}
