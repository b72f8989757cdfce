/*
 * Builds plain, bold and italic fonts of one family, all through makeFont, which first makes sure
 * the family is registered. That check runs once per process, and isAvailable reports its result.
 */
#include "SystemFont.h"

#include <QDir>
#include <QFontDatabase>

namespace {

const char *const family = "DejaVu Sans";
const char *const fontFolder = "/usr/share/fonts/truetype/dejavu";

// Fontconfig normally knows the family; registering the files directly covers a machine where
// the package is installed but fontconfig's cache is stale.
bool ensureFamily()
{
    // The static local runs the lambda on the first call only, so a family installed later goes
    // unnoticed until a restart.
    static const bool available = [] {
        if (QFontDatabase::families().contains(QLatin1String(family)))
            return true;
        const QDir folder{QLatin1String(fontFolder)};
        for (const QString &file : folder.entryList({QStringLiteral("DejaVuSans*.ttf")}))
            QFontDatabase::addApplicationFont(folder.filePath(file));
        return QFontDatabase::families().contains(QLatin1String(family));
    }();
    return available;
}

QFont makeFont(qreal size, bool bold, bool italic)
{
    // The result is ignored: without the family, Qt picks a substitute guided by the style hint
    // below.
    ensureFamily();
    QFont font{QLatin1String(family)};
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    // setPixelSize takes whole sizes above zero: 12.4 gives 12, 12.5 gives 13 and 0.3 is raised to
    // 1.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setKerning(true);
    return font;
}

} // namespace

QString SystemFont::familyName()
{
    return QLatin1String(family);
}

QFont SystemFont::systemFont(qreal size)
{
    return makeFont(size, false, false);
}

QFont SystemFont::boldSystemFont(qreal size)
{
    return makeFont(size, true, false);
}

QFont SystemFont::italicSystemFont(qreal size)
{
    return makeFont(size, false, true);
}

bool SystemFont::isAvailable()
{
    return ensureFamily();
}
