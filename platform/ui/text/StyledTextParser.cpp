/*
 * Reads markup or plain text into a flat node list, with a stack of formats whose top describes
 * the markup around the current place. parseXHTML gathers raw text up to a tag, decodes its
 * entities and sends it through addPlainText and addRun to addNode, which stamps the current
 * format on each node; handleTag then pushes or pops a format. Stack and list are never reset, so
 * a second parse on one parser appends its nodes and starts under elements the first left open.
 */
#include "StyledTextParser.h"

#include <QHash>
#include <QRegularExpression>

namespace {

StyledTextParser::URLParser &installedURLParser()
{
    static StyledTextParser::URLParser parser;
    return parser;
}

// \G pins the match to the given offset, so a failed tag does not search on through the text.
// Values must be quoted, and a closing angle bracket inside quotes does not end the tag.
const QRegularExpression &tagPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\G<(/?)([A-Za-z][A-Za-z0-9]*)((?:\\s+[A-Za-z_:][-A-Za-z0-9_:.]*\\s*=\\s*"
                       "(?:\"[^\"]*\"|'[^']*'))*)\\s*(/?)>"));
    return pattern;
}

const QRegularExpression &attributePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    return pattern;
}

// Seven decimal or six hex digits are enough for the last code point, 1114111 or 10FFFF; the
// closing semicolon is required.
const QRegularExpression &entityPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\G&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]+);"));
    return pattern;
}

// Every match runs on text that parseXHTML made valid UTF-16 once, so the expression does not
// check the whole subject again at each tag and entity (which made a long text quadratic).
constexpr QRegularExpression::MatchOptions kCheckedSubject =
    QRegularExpression::DontCheckSubjectStringMatchOption;

// The text with every lone surrogate (half of a pair without its other half) replaced by U+FFFD,
// so that a broken character can never stop the markup around it from being read.
QString validUtf16(const QString &text)
{
    QString result;
    bool replaced = false;
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < length && text.at(i + 1).isLowSurrogate();
        const bool valid = pair || !c.isSurrogate();
        // Copying begins at the first broken unit, so valid text returns as it came. D83D followed
        // by 0041 becomes FFFD then 0041: one unit replaces one unit, and the length stays the
        // same.
        if (!valid && !replaced) {
            result.reserve(length);
            result += QStringView(text).left(i);
            replaced = true;
        }
        if (replaced) {
            if (valid)
                result += QStringView(text).mid(i, pair ? 2 : 1);
            else
                result += QChar(QChar::ReplacementCharacter);
        }
        i += pair ? 2 : 1;
    }
    return replaced ? result : text;
}

// The character an entity stands for, or a null text for an unknown one.
QString entityText(const QString &name)
{
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == 'X');
        // "#x41" drops two characters and reads 41 as hex, "#65" drops one and reads decimal; both
        // give 65, the letter A.
        const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
        // NUL, surrogates and values past Unicode are not characters.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        const char32_t character = code;
        return QString::fromUcs4(&character, 1);
    }
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QString(QChar(0xA0))},
    };
    return named.value(name);
}

// Text with its entities replaced; unknown entities stay as written.
QString decodeEntities(const QString &text)
{
    QString result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype amp = text.indexOf(QLatin1Char('&'), pos);
        if (amp < 0) {
            result += text.mid(pos);
            break;
        }
        result += text.mid(pos, amp - pos);
        const auto match =
            entityPattern().match(text, amp, QRegularExpression::NormalMatch, kCheckedSubject);
        const QString decoded = match.hasMatch() ? entityText(match.captured(1)) : QString();
        if (decoded.isNull()) {
            result += QLatin1Char('&');
            pos = amp + 1;
        } else {
            // Scanning resumes after the entity, so decoded text is never decoded again: an
            // escaped ampersand followed by "lt;" ends as those four characters.
            result += decoded;
            pos = amp + match.capturedLength();
        }
    }
    return result;
}

QHash<QString, QString> parseAttributes(const QString &text)
{
    QHash<QString, QString> attributes;
    auto it =
        attributePattern().globalMatch(text, 0, QRegularExpression::NormalMatch, kCheckedSubject);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString value = match.capturedStart(2) >= 0 ? match.captured(2) : match.captured(3);
        attributes.insert(match.captured(1).toLower(), decodeEntities(value));
    }
    return attributes;
}

} // namespace

void StyledTextParser::setURLParser(URLParser parser)
{
    installedURLParser() = std::move(parser);
}

void StyledTextParser::builtInURLParser(StyledTextParser &parser, const QString &text)
{
    static const QRegularExpression link(QStringLiteral("https?://\\S+"),
                                         QRegularExpression::CaseInsensitiveOption);
    qsizetype pos = 0;
    auto it = link.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        // With a match from 4 to 15 in a run of 20 characters, the nodes are text 0 to 4, the
        // link, then text 15 to 20.
        if (match.capturedStart() > pos)
            parser.addNode(StyledTextNode::textNode(text.mid(pos, match.capturedStart() - pos)));
        parser.addNode(StyledTextNode::linkNode(match.captured(), match.captured()));
        pos = match.capturedEnd();
    }
    if (pos < text.size())
        parser.addNode(StyledTextNode::textNode(text.mid(pos)));
}

StyledTextParser::StyledTextParser(bool lineBreaks, bool URLs)
    : m_lineBreaks(lineBreaks), m_URLs(URLs)
{
    // The base format is never popped, so current() has an entry to return.
    m_stack.append(Format());
}

// A node's own class wins over the surrounding one, while bold and italic add up. An image inside
// a link stays an image, and a link node that the URL parser adds keeps its own URL.
void StyledTextParser::addNode(StyledTextNode node)
{
    const Format &format = current();
    node.bold = node.bold || format.bold;
    node.italic = node.italic || format.italic;
    if (node.className.isEmpty())
        node.className = format.className;
    if (node.kind == StyledTextNode::Kind::Text && !format.linkURL.isNull()) {
        node.kind = StyledTextNode::Kind::Link;
        node.URL = format.linkURL;
    }
    // Images and breaks carry no text, so only empty text and links are dropped.
    if (node.kind != StyledTextNode::Kind::Image && node.kind != StyledTextNode::Kind::LineBreak &&
        node.text.isEmpty())
        return;
    m_nodes.append(std::move(node));
}

// An installed parser should answer through addNode; calling parseURLs from it would call itself
// again.
void StyledTextParser::parseURLs(const QString &text)
{
    if (installedURLParser())
        installedURLParser()(*this, text);
    else
        builtInURLParser(*this, text);
}

void StyledTextParser::addRun(const QString &text)
{
    if (text.isEmpty())
        return;
    // Links are found only in text that is not already inside a link.
    if (m_URLs && current().linkURL.isNull())
        parseURLs(text);
    else
        addNode(StyledTextNode::textNode(text));
}

void StyledTextParser::addPlainText(const QString &text)
{
    // The pair comes first, so CR LF counts as one break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n\u2028]"));
    if (!m_lineBreaks) {
        QString flat = text;
        flat.replace(lineBreak, QStringLiteral(" "));
        addRun(flat);
        return;
    }
    // Two breaks in a row give an empty middle line: "a", break, break, "b", since addRun skips
    // the empty piece.
    const QStringList lines = text.split(lineBreak);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            addNode(StyledTextNode::lineBreakNode());
        addRun(lines[i]);
    }
}

void StyledTextParser::parseText(const QString &text)
{
    addPlainText(text);
}

bool StyledTextParser::handleTag(const QString &closing, const QString &tagName,
                                 const QString &attributeText, bool selfClosing)
{
    const QString name = tagName.toLower();
    if (!closing.isEmpty()) {
        if (selfClosing || !attributeText.trimmed().isEmpty())
            return false;
        // The innermost open element of that name closes, with any left open inside it.
        for (qsizetype i = m_stack.size() - 1; i > 0; --i) {
            if (m_stack[i].tag == name) {
                // With b then i open, closing b removes both, and a later closing i finds nothing
                // and stays as text.
                m_stack.resize(i);
                return true;
            }
        }
        return false;
    }

    const QHash<QString, QString> attributes = parseAttributes(attributeText);
    if (name == QLatin1String("br")) {
        addNode(StyledTextNode::lineBreakNode());
        return true;
    }
    if (name == QLatin1String("img")) {
        const QString src = attributes.value(QStringLiteral("src"));
        // A missing or unreadable number reads as 0, and either side at 0 drops the whole size:
        // width 40 alone takes the picture's own size.
        const QSizeF size(attributes.value(QStringLiteral("width")).toDouble(),
                          attributes.value(QStringLiteral("height")).toDouble());
        addNode(StyledTextNode::imageNode(src, size.isEmpty() ? QSizeF() : size));
        return true;
    }
    // Starts from the surrounding format, so nested settings add up and popping restores the outer
    // ones.
    Format format = current();
    format.tag = name;
    if (name == QLatin1String("b") || name == QLatin1String("strong"))
        format.bold = true;
    else if (name == QLatin1String("i") || name == QLatin1String("em"))
        format.italic = true;
    else if (name == QLatin1String("span"))
        format.className = attributes.value(QStringLiteral("class"), format.className);
    else if (name == QLatin1String("a"))
        format.linkURL = attributes.value(QStringLiteral("href"), QStringLiteral(""));
    else
        return false;
    // A self-closed element encloses nothing, so it is accepted without a stack entry.
    if (!selfClosing)
        m_stack.append(format);
    return true;
}

void StyledTextParser::parseXHTML(const QString &source)
{
    const QString markup = validUtf16(source);
    QString pending;
    auto flush = [&] {
        // Decoding waits until tags are cut out, so an escaped angle bracket cannot open one; a
        // decoded line feed still counts as a line break.
        addPlainText(decodeEntities(pending));
        pending.clear();
    };
    qsizetype pos = 0;
    while (pos < markup.size()) {
        const qsizetype open = markup.indexOf(QLatin1Char('<'), pos);
        if (open < 0) {
            pending += markup.mid(pos);
            break;
        }
        pending += markup.mid(pos, open - pos);
        const auto match =
            tagPattern().match(markup, open, QRegularExpression::NormalMatch, kCheckedSubject);
        if (!match.hasMatch()) {
            pending += QLatin1Char('<');
            pos = open + 1;
            continue;
        }
        // Text before the tag must be added under the format in force before handleTag changes it.
        flush();
        // An unknown tag stays exactly as written.
        if (!handleTag(match.captured(1), match.captured(2), match.captured(3),
                       !match.captured(4).isEmpty()))
            addPlainText(match.captured());
        pos = open + match.capturedLength();
    }
    flush();
}
