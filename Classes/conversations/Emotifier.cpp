/*
 * Swaps emoticon codes in message text for image tags by looking up white-space separated words in
 * two hash tables, one per picture size. The tables are filled from the bundle's text file when
 * the shared instance is made. Their tags hold the theme's picture address as it was at that
 * moment, so a new theme shows only after resetEmoticons. One mutex guards both tables, and the
 * lookups and the reset take it themselves.
 */
#include "Emotifier.h"

#include "Classes/shell/styles/Themer.h"
#include "platform/foundation/Bundle.h"

#include <QStringList>

using namespace Qt::StringLiterals;

const QString Emotifier::kTableResource = u"emoticons.txt"_s;

QList<Emotifier::Emoticon> Emotifier::builtInEmoticons()
{
    bool ok = false;
    const QByteArray contents = Bundle::contentsOfResource(kTableResource, &ok);
    if (!ok) {
        qWarning("Emotifier: the emoticon table %s cannot be read", qPrintable(kTableResource));
        return {};
    }
    QList<Emoticon> table;
    for (const QString &line : QString::fromUtf8(contents).split(u'\n')) {
        // Trimming also takes off the "\r" of a file with Windows line ends, which would otherwise
        // stay in the picture name.
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        const QStringList words = trimmed.split(u' ', Qt::SkipEmptyParts);
        if (words.size() == 2)
            table.append({words.at(0), words.at(1)});
    }
    return table;
}

Emotifier &Emotifier::sharedInstance()
{
    // Made once under the static's own lock and never freed.
    static Emotifier *instance = new Emotifier();
    return *instance;
}

Emotifier::Emotifier()
{
    // buildEmoticonSets takes no lock of its own, so its callers hold m_mutex. Locking inside it
    // as well would deadlock, because std::mutex is not recursive.
    std::lock_guard lock(m_mutex);
    buildEmoticonSets();
}

QStringList Emotifier::imageNames()
{
    QStringList names;
    for (const Emoticon &emoticon : builtInEmoticons())
        if (!names.contains(emoticon.imageName))
            names.append(emoticon.imageName);
    return names;
}

void Emotifier::buildEmoticonSets()
{
    m_bigEmoticons.clear();
    m_smallEmoticons.clear();
    const QString url = Themer::sharedInstance().emoticonUrl();
    // With the address "t/", the name "smile" and side 16, the source is "t/smile-16x16.png"; the
    // one side value fills both places of %3.
    auto tag = [&url](const QString &name, int side) {
        const QString source = u"%1%2-%3x%3.png"_s.arg(url, name).arg(side);
        return u"<img src=\"%1\"/>"_s.arg(source.toHtmlEscaped());
    };
    for (const Emoticon &emoticon : builtInEmoticons()) {
        // insert replaces an existing entry, so when the file lists a code twice, the later line
        // wins.
        m_bigEmoticons.insert(emoticon.code, tag(emoticon.imageName, 32));
        m_smallEmoticons.insert(emoticon.code, tag(emoticon.imageName, 16));
    }
}

void Emotifier::resetEmoticons()
{
    std::lock_guard lock(m_mutex);
    buildEmoticonSets();
}

QString Emotifier::tagForCode(const QString &code, bool zoomed) const
{
    std::lock_guard lock(m_mutex);
    return (zoomed ? m_bigEmoticons : m_smallEmoticons).value(code);
}

// Walks the text in runs of white space and runs of other characters. A word found in the table
// becomes its tag and any other goes through the callback. The callback runs with m_mutex held, so
// it must not call a method that locks it.
template <class Word>
QString Emotifier::replaceWords(const QString &text, bool zoomed, Word word) const
{
    std::lock_guard lock(m_mutex);
    const QHash<QString, QString> &table = zoomed ? m_bigEmoticons : m_smallEmoticons;
    QString result;
    result.reserve(text.size());
    qsizetype pos = 0;
    const qsizetype length = text.size();
    while (pos < length) {
        qsizetype end = pos;
        if (text.at(pos).isSpace()) {
            while (end < length && text.at(end).isSpace())
                ++end;
            result += QStringView(text).mid(pos, end - pos);
        } else {
            while (end < length && !text.at(end).isSpace())
                ++end;
            const QString current = text.mid(pos, end - pos);
            const auto tag = table.constFind(current);
            result += tag != table.constEnd() ? *tag : word(current);
        }
        pos = end;
    }
    return result;
}

QString Emotifier::emotify(const QString &text, bool zoomed) const
{
    return replaceWords(text, zoomed, [](const QString &word) { return word; });
}

// The lookup sees the raw word before it is escaped, so a code that contains "<" or "&" still
// matches here.
QString Emotifier::markupForText(const QString &text, bool zoomed) const
{
    return replaceWords(text, zoomed, [](const QString &word) { return word.toHtmlEscaped(); });
}
