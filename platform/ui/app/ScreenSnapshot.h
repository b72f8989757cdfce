#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// A copy of what the network thread may ask about the top screen: its class, the classes it
// derives from, its URL and its key fields. Made on the main thread whenever the screens change.
struct ScreenSnapshot
{
    QString className;      // empty when there is no screen
    QStringList classChain; // the class first, then its bases
    QString url;
    QVariantMap fields;

    bool isValid() const { return !className.isEmpty(); }
    bool isMemberOfClass(const QString &name) const { return className == name; }
    bool isKindOfClass(const QString &name) const { return classChain.contains(name); }
};
