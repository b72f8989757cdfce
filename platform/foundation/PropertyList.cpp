/*
 * Turns property list bytes into QVariant trees and writes such trees as XML. Reading picks the
 * format from the first bytes: binary lists go to BinaryPropertyListReader, the rest is parsed by
 * libxml2 into nodes that parseValue walks, recursing through parseArray and parseDictionary and
 * handing leaves to a small parser for their kind. A failure at any depth travels up as nullopt
 * and discards the whole list, so no partial tree comes out of the XML path. Writing mirrors this:
 * XmlWriter recurses over the value into one buffer, which writeXml wraps in the document header,
 * or drops when some part cannot be written.
 */
#include "PropertyList.h"

#include "VariantInteger.h"

#include "BinaryPropertyListReader.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Property lists are shallow; deeper trees are refused on reading and writing alike, so that
// whatever is written can be read back.
constexpr int maxPropertyListDepth = 128;

// Freeing the document frees its nodes too, so the node pointers used during parsing are borrowed
// and must not outlive the XmlDocPtr.
struct XmlDocDeleter
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// Encoding errors skip the parser's switches and go to the thread's generic error handler.
// Malformed input is an expected case here, so the handler is muted while one list is parsed.
class QuietXmlErrors
{
public:
    QuietXmlErrors() : m_handler(xmlGenericError), m_context(xmlGenericErrorContext)
    {
        // A do-nothing function is installed because libxml2 takes a null handler as a request for
        // its default one, which prints to stderr.
        xmlSetGenericErrorFunc(nullptr, &ignore);
    }
    ~QuietXmlErrors() { xmlSetGenericErrorFunc(m_context, m_handler); }
    // A copy would restore the saved handler a second time, possibly over one installed since.
    QuietXmlErrors(const QuietXmlErrors &) = delete;
    QuietXmlErrors &operator=(const QuietXmlErrors &) = delete;

private:
    static void ignore(void *, const char *, ...) {}

    xmlGenericErrorFunc m_handler;
    void *m_context;
};

bool hasName(const xmlNode *node, const char *name)
{
    return xmlStrEqual(node->name, reinterpret_cast<const xmlChar *>(name));
}

// The text of a leaf element. Entity references stay unexpanded in our parse, so one inside a
// value makes the value malformed, as does any child element.
std::optional<QString> leafText(const xmlNode *element)
{
    // The text may be split over several nodes by comments or CDATA sections, so the bytes are
    // joined before decoding: "ab", a comment and "cd" read as "abcd".
    QByteArray utf8;
    for (const xmlNode *child = element->children; child != nullptr; child = child->next) {
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (child->content != nullptr)
                utf8 += reinterpret_cast<const char *>(child->content);
            break;
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            break;
        default:
            return std::nullopt;
        }
    }
    // An empty <string/> is an empty text, not a missing one. The element's text may start
    // with U+FEFF, which is a character of the text here, not a byte-order mark to drop.
    if (utf8.isEmpty())
        return QStringLiteral("");
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return QString(decoder.decode(utf8));
}

// The element children of a container; text other than whitespace between them is malformed.
std::optional<std::vector<const xmlNode *>> elementChildren(const xmlNode *element)
{
    std::vector<const xmlNode *> children;
    for (const xmlNode *child = element->children; child != nullptr; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE:
            children.push_back(child);
            break;
        case XML_TEXT_NODE:
            if (!xmlIsBlankNode(child))
                return std::nullopt;
            break;
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            break;
        // A CDATA section or an entity reference between elements ends here and refuses the
        // container, even if it holds nothing but blanks.
        default:
            return std::nullopt;
        }
    }
    return children;
}

std::optional<QVariant> parseInteger(const QString &text)
{
    bool ok = false;
    // Base 10 is fixed, so "0x10" is refused instead of read as 16. A number beyond qint64, such
    // as 9223372036854775808, clears ok rather than wrapping.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
}

std::optional<QVariant> parseReal(const QString &text)
{
    const QString trimmed = text.trimmed();
    const double infinity = std::numeric_limits<double>::infinity();
    if (trimmed.compare(QLatin1String("+infinity"), Qt::CaseInsensitive) == 0 ||
        trimmed.compare(QLatin1String("infinity"), Qt::CaseInsensitive) == 0)
        return QVariant(infinity);
    if (trimmed.compare(QLatin1String("-infinity"), Qt::CaseInsensitive) == 0)
        return QVariant(-infinity);
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
}

std::optional<QVariant> parseDate(const QString &text)
{
    // A written offset is honoured and converted: 12:00:00+02:00 becomes 10:00:00 UTC. A time
    // without a zone keeps its digits and is merely relabelled, so 12:00:00 stays 12:00:00
    // whatever the machine's zone.
    QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // A date written without a zone is UTC.
    if (date.timeSpec() == Qt::LocalTime)
        date.setTimeSpec(Qt::UTC);
    return QVariant(date.toUTC());
}

std::optional<QVariant> parseData(const QString &text)
{
    QByteArray base64 = text.toLatin1();
    // Encoded data is usually wrapped and indented, and the strict decoding below would take that
    // whitespace for an error. "AAEC", a line break and "AwQ=" decode to the five bytes 0 to 4; a
    // stray "*" makes the value malformed.
    base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return QVariant(*decoded);
}

std::optional<QVariant> parseValue(const xmlNode *node, int depth);

// `depth` is the level of the array itself; its elements are parsed one level deeper, which is how
// the limit in parseValue takes effect.
std::optional<QVariant> parseArray(const xmlNode *node, int depth)
{
    const auto children = elementChildren(node);
    if (!children)
        return std::nullopt;
    QVariantList list;
    list.reserve(qsizetype(children->size()));
    for (const xmlNode *child : *children) {
        std::optional<QVariant> value = parseValue(child, depth + 1);
        if (!value)
            return std::nullopt;
        list.append(std::move(*value));
    }
    return QVariant(list);
}

std::optional<QVariant> parseDictionary(const xmlNode *node, int depth)
{
    const auto children = elementChildren(node);
    // Keys and values are siblings in alternation, so an odd count means a key without its value.
    // No children at all is an empty dictionary.
    if (!children || children->size() % 2 != 0)
        return std::nullopt;
    QVariantMap map;
    for (size_t i = 0; i < children->size(); i += 2) {
        if (!hasName((*children)[i], "key"))
            return std::nullopt;
        const std::optional<QString> key = leafText((*children)[i]);
        std::optional<QVariant> value = parseValue((*children)[i + 1], depth + 1);
        if (!key || !value)
            return std::nullopt;
        // A repeated key replaces the earlier entry, so the last value wins.
        map.insert(*key, std::move(*value));
    }
    return QVariant(map);
}

std::optional<QVariant> parseValue(const xmlNode *node, int depth)
{
    // Checked before descending, which bounds the recursion and with it the stack that a hostile
    // or damaged list can use.
    if (depth > maxPropertyListDepth)
        return std::nullopt;
    if (hasName(node, "dict"))
        return parseDictionary(node, depth);
    if (hasName(node, "array"))
        return parseArray(node, depth);

    // Containers have to be handled before this point, because leafText refuses child elements. An
    // unknown leaf element gets past it and is refused by the last return.
    const std::optional<QString> text = leafText(node);
    if (!text)
        return std::nullopt;
    if (hasName(node, "string"))
        return QVariant(*text);
    if (hasName(node, "integer"))
        return parseInteger(*text);
    if (hasName(node, "real"))
        return parseReal(*text);
    // The element name carries the value, so content other than whitespace is malformed: a "true"
    // element around "1" is refused.
    if (hasName(node, "true") || hasName(node, "false")) {
        if (!text->trimmed().isEmpty())
            return std::nullopt;
        return QVariant(hasName(node, "true"));
    }
    if (hasName(node, "date"))
        return parseDate(*text);
    if (hasName(node, "data"))
        return parseData(*text);
    return std::nullopt;
}

QVariant readXml(const QByteArray &bytes)
{
    // xmlReadMemory takes the length as an int; a larger size would be mangled by the cast below.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int>::max())
        return QVariant();
    // The library's global setup must be complete before parsing starts on any thread; call_once
    // makes concurrent first readers wait for it.
    static std::once_flag initOnce;
    std::call_once(initOnce, [] { xmlInitParser(); });
    // No network, no external DTD and no entity substitution: a list is data, never a reason
    // to fetch or expand anything.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const QuietXmlErrors quiet;
    XmlDocPtr doc(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr, options));
    if (!doc)
        return QVariant();
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || !hasName(root, "plist"))
        return QVariant();
    const auto children = elementChildren(root);
    // The list holds exactly one value. An empty plist element and one with two values are both
    // malformed.
    if (!children || children->size() != 1)
        return QVariant();
    const std::optional<QVariant> value = parseValue(children->front(), 1);
    return value ? *value : QVariant();
}

// Text as XML character data. Characters that XML 1.0 cannot carry make the text unwritable;
// a carriage return is written as a reference because parsers turn a literal one into "\n".
std::optional<QByteArray> escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A character beyond U+FFFF takes two UTF-16 units, which are copied together: U+1F600 is
        // D83D followed by DE00. A high half without its low half has no UTF-8 form, so the text
        // is refused.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return std::nullopt;
            out += text.at(i);
            out += text.at(++i);
            continue;
        }
        // Low halves reached here are unpaired, since the branch above consumes the paired ones.
        if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF ||
            (c < 0x20 && c != '\t' && c != '\n' && c != '\r'))
            return std::nullopt;
        switch (c) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += text.at(i);
        }
    }
    return out.toUtf8();
}

// The counterpart of parseReal: each spelling returned here is one that parseReal reads back to
// the same kind of value.
QByteArray realText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "+infinity" : "-infinity";
    // The shortest form of -0.0 is "0"; the sign is written so that the value reads back.
    if (value == 0.0 && std::signbit(value))
        return "-0";
    // Shortest means the fewest digits that still read back to the same double: 0.1 gives "0.1",
    // not a 17-digit expansion.
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// Serves one write from the root. Output accumulates in m_out, and after a false return it may end
// in an unclosed element, so the result must then be thrown away.
class XmlWriter
{
public:
    bool write(const QVariant &value, int depth)
    {
        if (depth > maxPropertyListDepth)
            return false;
        // The stored type decides, not what the value could convert to. Booleans and reals are
        // taken here, ahead of integerValue, so that true is not written as a number.
        switch (value.typeId()) {
        case QMetaType::QVariantMap:
            return writeDictionary(value.toMap(), depth);
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return writeArray(value.toList(), depth);
        case QMetaType::QString:
            return writeText("string", value.toString(), depth);
        case QMetaType::Bool:
            line(depth, value.toBool() ? "<true/>" : "<false/>");
            return true;
        case QMetaType::Double:
        case QMetaType::Float:
            // A float is widened first and written with the digits of the double: 0.1f becomes
            // 0.10000000149011612.
            line(depth, "<real>" + realText(value.toDouble()) + "</real>");
            return true;
        case QMetaType::QByteArray:
            line(depth, "<data>" + value.toByteArray().toBase64() + "</data>");
            return true;
        case QMetaType::QDateTime:
            return writeDate(value.toDateTime(), depth);
        default:
            break;
        }
        const std::optional<qint64> integer = integerValue(value);
        if (!integer)
            return false; // invalid, null or a kind a property list cannot carry
        line(depth, "<integer>" + QByteArray::number(*integer) + "</integer>");
        return true;
    }

    QByteArray result() const { return m_out; }

private:
    void line(int depth, const QByteArray &text)
    {
        m_out += QByteArray(depth, '\t');
        m_out += text;
        m_out += '\n';
    }

    bool writeText(const char *element, const QString &text, int depth)
    {
        const std::optional<QByteArray> body = escaped(text);
        if (!body)
            return false;
        line(depth, QByteArray("<") + element + ">" + *body + "</" + element + ">");
        return true;
    }

    bool writeDate(const QDateTime &date, int depth)
    {
        // Converted before the year is checked, because the shift can cross a year: 9999-12-31
        // 23:00 at two hours behind UTC is already in the year 10000 and is refused.
        const QDateTime utc = date.toUTC();
        // The text form has room for four-digit years only.
        if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999)
            return false;
        // The format stops at whole seconds, so a fraction is dropped: 12:00:00.750 is written as
        // 12:00:00.
        line(depth, "<date>" + utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toLatin1() +
                        "</date>");
        return true;
    }

    bool writeArray(const QVariantList &list, int depth)
    {
        if (list.isEmpty()) {
            line(depth, "<array/>");
            return true;
        }
        line(depth, "<array>");
        for (const QVariant &element : list) {
            if (!write(element, depth + 1))
                return false;
        }
        line(depth, "</array>");
        return true;
    }

    bool writeDictionary(const QVariantMap &map, int depth)
    {
        if (map.isEmpty()) {
            line(depth, "<dict/>");
            return true;
        }
        line(depth, "<dict>");
        // QVariantMap iterates in key order, so equal maps give identical text. A key and its
        // value are siblings and share one depth.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!writeText("key", it.key(), depth + 1) || !write(it.value(), depth + 1))
                return false;
        }
        line(depth, "</dict>");
        return true;
    }

    QByteArray m_out;
};

} // namespace

QVariant PropertyList::read(const QByteArray &bytes)
{
    if (bytes.startsWith("bplist"))
        return BinaryPropertyListReader::read(bytes);
    return readXml(bytes);
}

QVariant PropertyList::readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same invalid result as one with malformed content.
    return file.open(QIODevice::ReadOnly) ? read(file.readAll()) : QVariant();
}

QByteArray PropertyList::writeXml(const QVariant &value)
{
    XmlWriter writer;
    // The root value sits unindented inside <plist>, as in the files the platform writes.
    if (!writer.write(value, 0))
        return QByteArray();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" +
           writer.result() + "</plist>\n";
}

bool PropertyList::writeFile(const QString &path, const QVariant &value)
{
    const QByteArray bytes = writeXml(value);
    // Successful output contains at least the header, so empty can be taken as failure. Returning
    // before the file is opened leaves an existing one untouched.
    if (bytes.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure part
    // way keeps the previous contents.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
