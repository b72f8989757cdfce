#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The value under `key` as a list in every case, for reply trees where a name may occur once or
// several times: an empty list when the key is absent, the list itself when the value is a list,
// and otherwise a list holding the value.
inline QVariantList safeArrayForKey(const QVariantMap &map, const QString &key)
{
    const auto found = map.constFind(key);
    if (found == map.constEnd())
        return {};
    if (found->typeId() == QMetaType::QVariantList)
        return found->toList();
    return QVariantList{*found};
}
