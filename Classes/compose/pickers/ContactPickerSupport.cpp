#include "ContactPickerSupport.h"

#include "Classes/engine/Recipient.h"

#include <QRegularExpression>

namespace ContactPicker {

QString defaultTabIconName()
{
    return QStringLiteral("chatservice-tabbar-icon.png");
}

QString tabIconNameForServiceName(const QString &serviceName)
{
    // Anchored as a whole: "$" alone would let a trailing line break through.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9_-]+")));
    const QString lower = serviceName.toLower();
    if (!plain.match(lower).hasMatch())
        return defaultTabIconName();
    return lower + QStringLiteral("-tabbar-icon.png");
}

} // namespace ContactPicker
