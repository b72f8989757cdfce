#include "Emotifier.h"

#include "Classes/shell/styles/Themer.h"

#include <QStringList>

using namespace Qt::StringLiterals;

const QString Emotifier::kBuiltInEmoticons =
    u"X( angry x( angry X-( angry x-( angry "
    ":\"> blush :-\"> blush :&quot;&gt; blush :-&quot;&gt; blush "
    "B) cool b) cool B-) cool b-) cool "
    ":(( crying :-(( crying "
    ":-) happy :) happy "
    "@-) hypnotized @) hypnotized "
    ":D laughing :-D laughing "
    ":( sad :-( sad "
    "8-} silly 8} silly "
    ":-B smarty :-b smarty :B smarty :b smarty "
    ":-o surprise :o surprise :-O surprise :O surprise "
    ":P tongue :-P tongue :p tongue :-p tongue "
    ";-) wink ;) wink "
    ":-S worried :-s worried :S worried :s worried"_s;

Emotifier &Emotifier::sharedInstance()
{
    // Made once under the static's own lock and never freed.
    static Emotifier *instance = new Emotifier();
    return *instance;
}

Emotifier::Emotifier()
{
    std::lock_guard lock(m_mutex);
    buildEmoticonSets();
}

QStringList Emotifier::imageNames()
{
    const QStringList parts = kBuiltInEmoticons.split(u' ', Qt::SkipEmptyParts);
    QStringList names;
    for (qsizetype i = 1; i < parts.size(); i += 2)
        if (!names.contains(parts.at(i)))
            names.append(parts.at(i));
    return names;
}

void Emotifier::buildEmoticonSets()
{
    m_bigEmoticons.clear();
    m_smallEmoticons.clear();
    const QString url = Themer::sharedInstance().emoticonUrl();
    auto tag = [&url](const QString &name, int side) {
        const QString source = u"%1%2-%3x%3.png"_s.arg(url, name).arg(side);
        return u"<img src=\"%1\"/>"_s.arg(source.toHtmlEscaped());
    };
    const QStringList parts = kBuiltInEmoticons.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        m_bigEmoticons.insert(parts.at(i), tag(parts.at(i + 1), 32));
        m_smallEmoticons.insert(parts.at(i), tag(parts.at(i + 1), 16));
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

QString Emotifier::markupForText(const QString &text, bool zoomed) const
{
    return replaceWords(text, zoomed, [](const QString &word) { return word.toHtmlEscaped(); });
}
