#include "platform/foundation/Bundle.h"
#include "tests/support/TempEnvironment.h"

#include <QMap>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The desktop entry is how the desktop learns which links to hand to the program; a scheme the
// application registers but the entry does not name would never reach it.
class DesktopEntryTest : public TempEnvironment
{
};

TEST_F(DesktopEntryTest, NamesEverySchemeTheApplicationRegistersAndPassesTheLink)
{
    bool ok = false;
    const QString text = QString::fromUtf8(Bundle::contentsOfResource(u"kolvo.desktop"_s, &ok));
    ASSERT_TRUE(ok);
    // The keys of the [Desktop Entry] group.
    QMap<QString, QString> keys;
    QString group;
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(u'[')) {
            group = line;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (group == u"[Desktop Entry]"_s && equals > 0 && !line.startsWith(u'#'))
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    EXPECT_EQ(keys.value(u"Type"_s), u"Application"_s);

    const QStringList types = keys.value(u"MimeType"_s).split(u';', Qt::SkipEmptyParts);
    const QStringList schemes = Bundle::urlSchemes();
    ASSERT_FALSE(schemes.isEmpty());
    for (const QString &scheme : schemes)
        EXPECT_TRUE(types.contains(u"x-scheme-handler/"_s + scheme.toLower()))
            << scheme.toStdString();
    EXPECT_TRUE(keys.value(u"Exec"_s).endsWith(u" %u"_s)) << keys.value(u"Exec"_s).toStdString();
}

} // namespace
