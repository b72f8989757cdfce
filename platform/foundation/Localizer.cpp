/*
 * Looks up display texts by key in a table read from a bundled JSON file and fills in their
 * placeholders. The first lookup loads the table, and later ones reuse it until setTable replaces
 * it. One mutex guards the table and its loaded flag, while formatting runs on plain copies
 * outside the lock.
 */
#include "Localizer.h"

#include "Bundle.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace {

std::mutex tableMutex;
bool tableLoaded = false;
QVariantMap table;

QVariantMap loadTable()
{
    bool ok = false;
    const QByteArray bytes = Bundle::contentsOfResource(QStringLiteral("strings/en.json"), &ok);
    if (!ok) {
        qWarning() << "Localizer: strings/en.json is missing";
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (!document.isObject()) {
        qWarning() << "Localizer: strings/en.json is not a JSON object:" << error.errorString();
        return {};
    }
    return document.object().toVariantMap();
}

// An integer specifier formats a missing argument (an invalid QVariant) as "0", while "%@" makes
// it empty text.
QString argumentText(const QVariant &argument, bool integer)
{
    if (integer)
        return QString::number(argument.toLongLong());
    switch (argument.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits let a double be read back exactly, so 0.1 is written as
        // 0.10000000000000001.
        return QString::number(argument.toDouble(), 'g', 17);
    default:
        return argument.toString();
    }
}

} // namespace

QString Localizer::localizedString(const QString &key)
{
    std::lock_guard lock(tableMutex);
    if (!tableLoaded) {
        // Loading under the lock makes concurrent first callers wait for one read. A failed load
        // also counts as loaded, so it warns once and lookups then answer their keys.
        table = loadTable();
        tableLoaded = true;
    }
    const QVariant text = table.value(key);
    return text.isValid() ? text.toString() : key;
}

QString Localizer::format(const QString &pattern, const QVariantList &arguments)
{
    static const QStringList specifiers = {
        QStringLiteral("@"), QStringLiteral("lld"), QStringLiteral("qi"), QStringLiteral("ld"),
        QStringLiteral("d"), QStringLiteral("i"),   QStringLiteral("u")};
    QString result;
    result.reserve(pattern.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) != u'%' || i + 1 >= pattern.size()) {
            result += pattern.at(i);
            continue;
        }
        if (pattern.at(i + 1) == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        bool matched = false;
        for (const QString &specifier : specifiers) {
            if (QStringView(pattern).mid(i + 1).startsWith(specifier)) {
                const QVariant argument = next < arguments.size() ? arguments.at(next) : QVariant();
                ++next;
                result += argumentText(argument, specifier != u"@");
                // This stops on the specifier's last character and the loop's ++i steps past it:
                // "%lld" at 0 moves i to 3, then 4.
                i += specifier.size();
                matched = true;
                break;
            }
        }
        // Only the percent sign is written here; the next turn copies what follows, so "%x" stays
        // "%x" and uses up no argument.
        if (!matched)
            result += u'%';
    }
    return result;
}

QString Localizer::localizedFormat(const QString &key, const QVariantList &arguments)
{
    return format(localizedString(key), arguments);
}

void Localizer::setTable(const QVariantMap &newTable)
{
    std::lock_guard lock(tableMutex);
    table = newTable;
    // An empty map clears the flag, so the next lookup reads the file again.
    tableLoaded = !newTable.isEmpty();
}
