#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// User-visible texts by key from resources/strings/en.json. A key without a text answers the key
// itself, so a missing translation shows up instead of an empty label.
class Localizer
{
public:
    static QString localizedString(const QString &key);
    // Substitutes "%@", "%d", "%i", "%u", "%ld", "%qi" and "%lld" in order by the arguments;
    // "%%" is a percent sign. Numbers are written in the C locale.
    static QString format(const QString &pattern, const QVariantList &arguments);
    // localizedString(key) formatted with the arguments.
    static QString localizedFormat(const QString &key, const QVariantList &arguments);

    // Replaces the table (tests); an empty map goes back to the bundle's file.
    static void setTable(const QVariantMap &table);
};
