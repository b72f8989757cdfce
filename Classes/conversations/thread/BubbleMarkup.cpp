/*
 * Builds a bubble's markup in fixed steps and then puts highlight spans around the search matches.
 * For the highlight, both the markup and the search text are cut into tokens, and matching
 * compares whole tokens, so a span cannot open inside a tag or an entity. A one-word search goes
 * word by word; a search with white space runs over the whole token list and refuses matches that
 * would cut a link. The search text has to pass through the same escaping and emoticon steps as
 * the message, or its tokens would not match. The current search text is held here for all
 * bubbles.
 */
#include "BubbleMarkup.h"

#include "Classes/conversations/Emotifier.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/text/KolvoAdditions.h"

#include <QList>
#include <QStringList>

const QString BubbleMarkup::kMatchOpen = QStringLiteral("<span class=\"matchingText\">");
const QString BubbleMarkup::kMatchClose = QStringLiteral("</span>");

namespace {

// One unit of markup: a whole tag, a whole entity or one whole character of text (both halves of
// a surrogate pair). Spans open and close only between units.
struct Token
{
    enum Kind { Text, Tag, Entity };
    Kind kind;
    QString value;
};

QList<Token> tokenize(const QString &markup)
{
    // Joining the values of all tokens gives back the markup exactly, which lets the highlighters
    // copy unmatched parts unchanged. A "<" with no ">" after it falls through and becomes a plain
    // character.
    QList<Token> tokens;
    const int length = int(markup.size());
    int i = 0;
    while (i < length) {
        const QChar c = markup.at(i);
        if (c == u'<') {
            const int end = int(markup.indexOf(u'>', i));
            if (end >= 0) {
                tokens.append({Token::Tag, markup.mid(i, end - i + 1)});
                i = end + 1;
                continue;
            }
        } else if (c == u'&') {
            // The limit allows 11 characters with both ends counted. A missing semicolon gives -1
            // and fails the first test, as does "&;" with nothing between.
            const int end = int(markup.indexOf(u';', i));
            // Entities are short; a lone ampersand (never made by the escaping) stays text.
            if (end > i + 1 && end - i <= 10) {
                tokens.append({Token::Entity, markup.mid(i, end - i + 1)});
                i = end + 1;
                continue;
            }
        }
        // A character outside the basic plane is one unit: a span never parts its two halves.
        const int width =
            c.isHighSurrogate() && i + 1 < length && markup.at(i + 1).isLowSurrogate() ? 2 : 1;
        tokens.append({Token::Text, markup.mid(i, width)});
        i += width;
    }
    return tokens;
}

bool sameToken(const Token &a, const Token &b)
{
    if (a.kind != b.kind)
        return false;
    // Tags must agree to the letter, since their attributes may depend on case; text and entities
    // match in either case.
    if (a.kind == Token::Tag)
        return a.value == b.value;
    return a.value.compare(b.value, Qt::CaseInsensitive) == 0;
}

bool matchesAt(const QList<Token> &tokens, int at, int end, const QList<Token> &needle)
{
    // Refusing an empty needle matters to highlightRange, which would otherwise step forward by
    // nothing and never finish. The end bound keeps a match from running out of the word being
    // searched.
    if (needle.isEmpty() || at + needle.size() > end)
        return false;
    for (int k = 0; k < needle.size(); ++k) {
        if (!sameToken(tokens.at(at + k), needle.at(k)))
            return false;
    }
    return true;
}

bool isSpace(const Token &token)
{
    // Only plain characters separate words. A tag counts as part of a word even with spaces in its
    // attributes, so two words with just a line-break tag between them form one.
    return token.kind == Token::Text && token.value.at(0).isSpace();
}

QString join(const QList<Token> &tokens, int from, int to)
{
    QString result;
    for (int i = from; i < to; ++i)
        result += tokens.at(i).value;
    return result;
}

// The text a run of tokens shows, for the link-scheme test.
QString textOf(const QList<Token> &tokens, int from, int to)
{
    QString result;
    for (int i = from; i < to; ++i) {
        if (tokens.at(i).kind != Token::Tag)
            result += tokens.at(i).value;
    }
    return result;
}

bool containsMatch(const QList<Token> &tokens, int from, int to, const QList<Token> &needle)
{
    for (int i = from; i < to; ++i) {
        if (matchesAt(tokens, i, to, needle))
            return true;
    }
    return false;
}

// Spans around every match in [from, to) that `allowed` accepts.
template <class Allowed>
QString highlightRange(const QList<Token> &tokens, int from, int to, const QList<Token> &needle,
                       Allowed allowed)
{
    QString result;
    int i = from;
    while (i < to) {
        // Matches do not overlap: searching "aa" in "aaa" wraps the first two letters and copies
        // the third. A refused match advances by one token only, so a later match that starts
        // within it can still be found.
        if (matchesAt(tokens, i, to, needle) && allowed(i, i + int(needle.size()))) {
            const int end = i + int(needle.size());
            result += BubbleMarkup::kMatchOpen + join(tokens, i, end) + BubbleMarkup::kMatchClose;
            i = end;
        } else {
            result += tokens.at(i).value;
            ++i;
        }
    }
    return result;
}

struct Word
{
    int from;
    int to;
    bool link;
};

QList<Word> wordsOf(const QList<Token> &tokens)
{
    // Words come out in order and without overlap. The white space between them is not recorded,
    // so a caller that rebuilds the markup has to copy the gaps itself.
    QList<Word> words;
    int i = 0;
    const int count = int(tokens.size());
    while (i < count) {
        if (isSpace(tokens.at(i))) {
            ++i;
            continue;
        }
        int end = i;
        while (end < count && !isSpace(tokens.at(end)))
            ++end;
        words.append({i, end, BubbleMarkup::isLinkWord(textOf(tokens, i, end))});
        i = end;
    }
    return words;
}

} // namespace

bool BubbleMarkup::isLinkWord(const QString &word)
{
    static const QStringList schemes = {QStringLiteral("zarnik://"), QStringLiteral("http://"),
                                        QStringLiteral("https://"), QStringLiteral("tel://"),
                                        QStringLiteral("mailto:")};
    for (const QString &scheme : schemes) {
        // The scheme may stand anywhere in the word, so a link after an opening bracket or quote
        // counts too.
        if (word.contains(scheme, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString BubbleMarkup::searchMarkup(const QString &searchText, bool zoomed, bool showEmoticons)
{
    QString markup = KolvoAdditions::stringByEscapingXmlCharacters(searchText);
    // The zoom has to be the one used for the message: picture tags are compared exactly, so a tag
    // made for another size would not match.
    if (showEmoticons)
        markup = Emotifier::sharedInstance().emotify(markup, zoomed);
    return markup;
}

QString BubbleMarkup::markupForText(const QString &text, bool zoomed, bool showEmoticons,
                                    const QString &searchText)
{
    // Links are marked while the text is still raw, and the escaping then covers what was
    // inserted. Emoticon and line-break tags come after it, as escaping would turn them into
    // visible text.
    QString markup = KolvoAdditions::stringByReplacingPhoneNumbersWithTelLinks(text);
    markup = KolvoAdditions::stringByReplacingEmailAddressesWithEmailLinks(markup);
    markup = KolvoAdditions::stringByEscapingXmlCharacters(markup);
    if (showEmoticons)
        markup = Emotifier::sharedInstance().emotify(markup, zoomed);
    // The pair goes first; otherwise one Windows line end would become two breaks.
    markup.replace(QStringLiteral("\r\n"), QStringLiteral("<br />"));
    markup.replace(u'\n', QStringLiteral("<br />"));
    markup.replace(u'\r', QStringLiteral("<br />"));
    // The trimming serves this test only. Spaces around a search are kept and take part in the
    // matching.
    if (searchText.trimmed().isEmpty())
        return markup;
    return highlightMatchingText(markup, searchMarkup(searchText, zoomed, showEmoticons));
}

QString BubbleMarkup::markupForText(const QString &text, bool zoomed)
{
    return markupForText(text, zoomed, Settings::sharedInstance().showEmoticons(), searchText());
}

static QString &currentSearchText()
{
    static QString text;
    return text;
}

QString BubbleMarkup::searchText()
{
    return currentSearchText();
}

void BubbleMarkup::setSearchText(const QString &searchText)
{
    // Rows are not told of the change. They pick it up when next asked for a height, because
    // rowHeight compares the search text with the one in its memo.
    currentSearchText() = searchText;
}

QString BubbleMarkup::simpleHighlightMatchingText(const QString &markup,
                                                  const QString &searchMarkup)
{
    const QList<Token> tokens = tokenize(markup);
    const QList<Token> needle = tokenize(searchMarkup);
    if (needle.isEmpty())
        return markup;
    const QList<Word> words = wordsOf(tokens);
    // A span may hold link words whole but never start or end inside one.
    const auto cutsNoLink = [&words](int from, int to) {
        for (const Word &word : words) {
            if (!word.link || word.to <= from || word.from >= to)
                continue;
            if (from > word.from || to < word.to)
                return false;
        }
        return true;
    };
    return highlightRange(tokens, 0, int(tokens.size()), needle, cutsNoLink);
}

QString BubbleMarkup::highlightMatchingText(const QString &markup, const QString &searchMarkup)
{
    const QList<Token> needle = tokenize(searchMarkup);
    if (needle.isEmpty())
        return markup;
    // A single space is enough, even at either end: "foo " is matched across the whole markup,
    // since no word contains a space.
    bool severalWords = false;
    for (const Token &token : needle)
        severalWords = severalWords || isSpace(token);
    if (severalWords)
        return simpleHighlightMatchingText(markup, searchMarkup);

    const QList<Token> tokens = tokenize(markup);
    const auto anywhere = [](int, int) {
        return true;
    };
    QString result;
    // Index of the first token not yet written. The gap before each word and the tail after the
    // last one are copied from here, so nothing but the spans is added to the markup.
    int copied = 0;
    for (const Word &word : wordsOf(tokens)) {
        result += join(tokens, copied, word.from);
        if (!word.link)
            result += highlightRange(tokens, word.from, word.to, needle, anywhere);
        else if (containsMatch(tokens, word.from, word.to, needle))
            result += kMatchOpen + join(tokens, word.from, word.to) + kMatchClose;
        else
            result += join(tokens, word.from, word.to);
        copied = word.to;
    }
    result += join(tokens, copied, int(tokens.size()));
    return result;
}
