/*
 * Cuts message text into plain runs and links by scanning for a handful of scheme prefixes. The
 * scan takes the nearest prefix, reads on to the next white space and lets a per-scheme rule
 * either build a link node or refuse the word. Refused words stay in the surrounding text, so none
 * of the message is dropped between nodes. A link node carries two strings: a display text, which
 * keeps the word's trailing punctuation, and a trimmed target. Nodes go out through a callback,
 * which serves both the styled-text parser and callers that want a list.
 */
#include "MessageLinkParser.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/text/StyledTextParser.h"

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The values index the array in schemes(), so both must keep the same order. SchemeCount is the
// array's size and not a scheme.
enum Scheme { Zarnik, Http, Https, Tel, Mailto, SchemeCount };

const std::array<QString, SchemeCount> &schemes()
{
    // The order breaks ties between matches at one position.
    static const std::array<QString, SchemeCount> list = {u"zarnik://"_s, u"http://"_s,
                                                          u"https://"_s, u"tel://"_s, u"mailto:"_s};
    return list;
}

QString withoutPrefix(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive) ? text.mid(prefix.size()) : text;
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The link node of a word that starts with a scheme, or nothing when its target would not be
// one of the allowed forms.
std::optional<StyledTextNode> linkForWord(Scheme scheme, const QString &word)
{
    switch (scheme) {
    case Http:
    case Https: {
        const QString target = MessageLinkParser::trimmedText(word);
        if (target.size() <= schemes()[scheme].size())
            return std::nullopt;
        return StyledTextNode::linkNode(word, target);
    }
    case Tel: {
        const QString target = MessageLinkParser::trimmedText(word);
        if (!MessageLinkParser::isPlainTelephoneTarget(target))
            return std::nullopt;
        return StyledTextNode::linkNode(MessageLinkParser::stringByRemovingTelephonePrefix(word),
                                        target);
    }
    case Mailto: {
        const QString address =
            MessageLinkParser::trimmedText(MessageLinkParser::stringByRemovingMailtoPrefix(word));
        if (address.isEmpty() || !address.contains(u'@'))
            return std::nullopt;
        return StyledTextNode::linkNode(MessageLinkParser::stringByRemovingMailtoPrefix(word),
                                        u"mailto:"_s + address);
    }
    case Zarnik: {
        const QString target =
            MessageLinkParser::trimmedText(MessageLinkParser::stringByReplacingScheme(word));
        const QString rest = MessageLinkParser::stringByRemovingZarnikPrefix(word);
        // Without a scheme of our own the word has nowhere safe to go.
        if (Bundle::urlSchemes().value(0).isEmpty() ||
            MessageLinkParser::trimmedText(rest).isEmpty())
            return std::nullopt;
        return StyledTextNode::linkNode(rest, target);
    }
    case SchemeCount:
        break;
    }
    return std::nullopt;
}

} // namespace

void MessageLinkParser::install()
{
    StyledTextParser::setURLParser(&MessageLinkParser::parseURLs);
}

void MessageLinkParser::parseURLs(StyledTextParser &parser, const QString &text)
{
    split(text, [&parser](const StyledTextNode &node) { parser.addNode(node); });
}

QList<StyledTextNode> MessageLinkParser::nodesForText(const QString &text)
{
    QList<StyledTextNode> nodes;
    split(text, [&nodes](const StyledTextNode &node) { nodes.append(node); });
    return nodes;
}

void MessageLinkParser::split(const QString &text, const AddNode &add)
{
    // The next match of each scheme, found again only once the scan has passed it, so that a
    // long text with many links is read about once.
    std::array<qsizetype, SchemeCount> next;
    // -2 means not searched yet and -1 means not found in the rest of the text. A scheme at -1 is
    // not searched for again, as the scan only moves forward.
    next.fill(-2);
    qsizetype pos = 0;
    qsizetype textStart = 0; // where the pending text run starts
    const qsizetype length = text.size();
    while (pos < length) {
        qsizetype match = -1;
        int scheme = -1;
        for (int i = 0; i < SchemeCount; ++i) {
            if (next[i] == -2 || (next[i] >= 0 && next[i] < pos))
                next[i] = text.indexOf(schemes()[i], pos, Qt::CaseInsensitive);
            // The strict comparison keeps the scheme listed first when two would start at the same
            // place.
            if (next[i] >= 0 && (match < 0 || next[i] < match)) {
                match = next[i];
                scheme = i;
            }
        }
        if (match < 0)
            break;
        qsizetype end = match;
        while (end < length && !text.at(end).isSpace())
            ++end;
        const QString word = text.mid(match, end - match);
        if (auto link = linkForWord(Scheme(scheme), word)) {
            if (match > textStart)
                add(StyledTextNode::textNode(text.mid(textStart, match - textStart)));
            add(*link);
            // Only a link moves the start of the text run. After a refused word it stays, so that
            // word and the text around it come out as one node.
            textStart = end;
        }
        // A word that is no link stays in the text run; the scan goes on after it.
        pos = end;
    }
    // Sends what follows the last link, or the whole text when there was none. Empty text gives no
    // node.
    if (textStart < length)
        add(StyledTextNode::textNode(text.mid(textStart)));
}

QString MessageLinkParser::stringByReplacingScheme(const QString &text)
{
    const QString own = Bundle::urlSchemes().value(0);
    if (own.isEmpty() || !text.startsWith(schemes()[Zarnik], Qt::CaseInsensitive))
        return text;
    return u"%1://%2"_s.arg(own, text.mid(schemes()[Zarnik].size()));
}

QString MessageLinkParser::stringByRemovingZarnikPrefix(const QString &text)
{
    return withoutPrefix(text, schemes()[Zarnik]);
}

QString MessageLinkParser::stringByRemovingMailtoPrefix(const QString &text)
{
    // "mailto://" is how the messages write it; "mailto:" is the standard form.
    if (text.startsWith(u"mailto://"_s, Qt::CaseInsensitive))
        return text.mid(9);
    return withoutPrefix(text, schemes()[Mailto]);
}

QString MessageLinkParser::stringByRemovingTelephonePrefix(const QString &text)
{
    return withoutPrefix(text, schemes()[Tel]);
}

QString MessageLinkParser::trimmedText(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isLineBreak(text.at(start)))
        ++start;
    while (end > start && isLineBreak(text.at(end - 1)))
        --end;
    while (start < end && text.at(start).isPunct())
        ++start;
    while (end > start && text.at(end - 1).isPunct())
        --end;
    return text.mid(start, end - start);
}

bool MessageLinkParser::isPlainTelephoneTarget(const QString &target)
{
    if (!target.startsWith(schemes()[Tel], Qt::CaseInsensitive))
        return false;
    const QString number = target.mid(schemes()[Tel].size());
    bool digit = false;
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (!QStringView(u"+-(). ").contains(c))
            return false;
    }
    return digit;
}
