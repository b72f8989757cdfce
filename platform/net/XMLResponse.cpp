#include "XMLResponse.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QHash>
#include <QVariantList>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

const QString XMLResponse::kTextKey = QStringLiteral("#text");

namespace {

// Silences libxml2's generic error channel (per thread) for one parse: encoding errors are
// printed there even with XML_PARSE_NOERROR. The previous handler comes back afterwards.
class QuietGenericErrors
{
public:
    QuietGenericErrors() : m_handler(xmlGenericError), m_context(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, ignore);
    }
    ~QuietGenericErrors() { xmlSetGenericErrorFunc(m_context, m_handler); }

private:
    static void ignore(void *, const char *, ...) {}

    xmlGenericErrorFunc m_handler;
    void *m_context;
};

// Layout between child elements: white space only, as QChar::isSpace() tells it.
bool isBlank(const std::string &utf8)
{
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x80) {
            const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
            return std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isSpace(); });
        }
        if (c != ' ' && (c < '\t' || c > '\r'))
            return false;
    }
    return true;
}

// An attribute's value as the parser hands it over while entities stay unexpanded: a literal
// "&" arrives as "&#38;" and an entity reference as "&name;", which adds nothing to the text.
QString attributeValue(const xmlChar *value, const xmlChar *end)
{
    const auto *begin = reinterpret_cast<const char *>(value);
    const auto length = qsizetype(end - value);
    if (!std::memchr(begin, '&', size_t(length)))
        return QString::fromUtf8(begin, length);
    std::string text;
    text.reserve(size_t(length));
    for (qsizetype i = 0; i < length;) {
        if (begin[i] != '&') {
            text += begin[i++];
        } else if (length - i >= 5 && std::memcmp(begin + i, "&#38;", 5) == 0) {
            text += '&';
            i += 5;
        } else {
            const void *semicolon = std::memchr(begin + i, ';', size_t(length - i));
            i = semicolon ? qsizetype(static_cast<const char *>(semicolon) - begin) + 1 : length;
        }
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Builds the tree from the parser's SAX2 events, one open element per frame. The parser reuses
// the same callbacks for the content of an entity the first time it is referenced; those events
// come with another context and go to libxml2's own tree builder, as they would for a document,
// so that entities are checked and kept exactly as the parser keeps them, and never reach the
// tree.
class TreeBuilder
{
public:
    explicit TreeBuilder(xmlParserCtxtPtr context) : m_context(context) {}

    static void install(xmlSAXHandler *sax)
    {
        sax->startElementNs = startElement;
        sax->endElementNs = endElement;
        sax->characters = characters;
        sax->ignorableWhitespace = characters;
        sax->cdataBlock = cdataBlock;
        sax->reference = reference;
        sax->comment = comment;
        sax->processingInstruction = processingInstruction;
    }

    // Null when the document was not whole: not well-formed, too deep, or without a root.
    bool hasRoot() const { return m_hasRoot && !m_tooDeep; }
    QVariantMap takeRoot() { return std::move(m_root); }

private:
    struct Frame
    {
        QString name;
        QVariantMap map;
        // The element's own text as UTF-8, turned into a QString once, at its end.
        std::string text;
        bool hasChildElements = false;
    };

    // The builder of `context`, or null for the context of an entity's content.
    static TreeBuilder *builderOf(void *context)
    {
        auto *parser = static_cast<xmlParserCtxtPtr>(context);
        auto *builder = static_cast<TreeBuilder *>(parser->_private);
        return builder && builder->m_context == parser ? builder : nullptr;
    }

    // Names come from the parser's dictionary, so one string pointer is one name.
    QString nameOf(const xmlChar *prefix, const xmlChar *localName)
    {
        const auto key =
            std::make_pair(static_cast<const void *>(prefix), static_cast<const void *>(localName));
        auto found = m_names.constFind(key);
        if (found != m_names.constEnd())
            return *found;
        QString name = QString::fromUtf8(reinterpret_cast<const char *>(localName));
        if (prefix)
            name.prepend(QString::fromUtf8(reinterpret_cast<const char *>(prefix)) +
                         QLatin1Char(':'));
        m_names.insert(key, name);
        return name;
    }

    static void startElement(void *context, const xmlChar *localName, const xmlChar *prefix,
                             const xmlChar *uri, int namespaceCount, const xmlChar **namespaces,
                             int attributeCount, int defaultedCount, const xmlChar **attributes)
    {
        TreeBuilder *builder = builderOf(context);
        if (!builder) {
            xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces,
                                  attributeCount, defaultedCount, attributes);
            return;
        }
        builder->start(localName, prefix, attributeCount - defaultedCount, attributes);
    }

    void start(const xmlChar *localName, const xmlChar *prefix, int attributeCount,
               const xmlChar **attributes)
    {
        if (m_tooDeep)
            return;
        if (++m_depth > XMLResponse::kMaxDepth) {
            m_tooDeep = true;
            xmlStopParser(m_context);
            return;
        }
        if (m_depth > 1)
            m_frames[size_t(m_depth - 2)].hasChildElements = true;
        if (m_frames.size() < size_t(m_depth))
            m_frames.emplace_back();
        Frame &frame = m_frames[size_t(m_depth - 1)];
        frame.name = nameOf(prefix, localName);
        frame.text.clear();
        frame.hasChildElements = false;
        // Five entries per attribute: local name, prefix, URI, value, end of value. Attributes
        // defaulted by the DTD come last and are left out, as the parser leaves them out of a
        // document.
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar **attribute = attributes + 5 * i;
            frame.map.insert(nameOf(attribute[1], attribute[0]),
                             attributeValue(attribute[3], attribute[4]));
        }
    }

    static void endElement(void *context, const xmlChar *localName, const xmlChar *prefix,
                           const xmlChar *uri)
    {
        TreeBuilder *builder = builderOf(context);
        if (!builder) {
            xmlSAX2EndElementNs(context, localName, prefix, uri);
            return;
        }
        builder->end();
    }

    void end()
    {
        if (m_tooDeep || m_depth == 0)
            return;
        Frame &frame = m_frames[size_t(m_depth - 1)];
        if (!frame.text.empty() && !(frame.hasChildElements && isBlank(frame.text)))
            frame.map.insert(XMLResponse::kTextKey,
                             QString::fromUtf8(frame.text.data(), qsizetype(frame.text.size())));
        QVariantMap element = std::move(frame.map);
        frame.map = QVariantMap();
        if (--m_depth == 0) {
            m_root = std::move(element);
            m_hasRoot = true;
            return;
        }
        QVariantMap &parent = m_frames[size_t(m_depth - 1)].map;
        const auto existing = parent.find(frame.name);
        if (existing == parent.end()) {
            parent.insert(frame.name, QVariant(element));
        } else if (existing->typeId() == QMetaType::QVariantList) {
            // In place: copying the list for every repeated child would make long replies
            // quadratic.
            static_cast<QVariantList *>(existing->data())->append(QVariant(element));
        } else if (existing->typeId() == QMetaType::QVariantMap) {
            *existing = QVariantList{*existing, QVariant(element)};
        } else {
            // An attribute of the same name gives way to the child.
            *existing = QVariant(element);
        }
    }

    void appendText(const xmlChar *text, int length)
    {
        if (m_depth > 0 && !m_tooDeep)
            m_frames[size_t(m_depth - 1)].text.append(reinterpret_cast<const char *>(text),
                                                      size_t(length));
    }

    static void characters(void *context, const xmlChar *text, int length)
    {
        if (TreeBuilder *builder = builderOf(context))
            builder->appendText(text, length);
        else
            xmlSAX2Characters(context, text, length);
    }

    static void cdataBlock(void *context, const xmlChar *text, int length)
    {
        if (TreeBuilder *builder = builderOf(context))
            builder->appendText(text, length);
        else
            xmlSAX2CDataBlock(context, text, length);
    }

    // Entity references add nothing to the tree.
    static void reference(void *context, const xmlChar *name)
    {
        if (!builderOf(context))
            xmlSAX2Reference(context, name);
    }

    static void comment(void *context, const xmlChar *text)
    {
        if (!builderOf(context))
            xmlSAX2Comment(context, text);
    }

    static void processingInstruction(void *context, const xmlChar *target, const xmlChar *data)
    {
        if (!builderOf(context))
            xmlSAX2ProcessingInstruction(context, target, data);
    }

    xmlParserCtxtPtr m_context;
    std::vector<Frame> m_frames;
    int m_depth = 0;
    bool m_tooDeep = false;
    bool m_hasRoot = false;
    QVariantMap m_root;
    QHash<std::pair<const void *, const void *>, QString> m_names;
};

// Frees the document that the parser's own handlers started (it holds the DTD and the entities
// seen), then the context.
struct ContextDeleter
{
    void operator()(xmlParserCtxtPtr context) const
    {
        if (context->myDoc) {
            xmlFreeDoc(context->myDoc);
            context->myDoc = nullptr;
        }
        xmlFreeParserCtxt(context);
    }
};

} // namespace

std::optional<NetworkError> XMLResponse::processResponse(URLRequest * /*request*/,
                                                         const QByteArray &data)
{
    parse(data);
    return std::nullopt;
}

QString XMLResponse::textOfElement(const QVariantMap &element)
{
    const auto found = element.constFind(kTextKey);
    if (found == element.constEnd())
        return QString();
    const QString text = found->toString();
    return text.isEmpty() ? QString() : text;
}

void XMLResponse::parse(const QByteArray &data)
{
    m_rootObject.clear();
    if (data.isEmpty() || data.size() > std::numeric_limits<int>::max())
        return;

    // The parser's globals must be set up once before threads use it.
    static std::once_flag initialized;
    std::call_once(initialized, [] { xmlInitParser(); });

    const QuietGenericErrors quiet;
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(
        xmlCreateMemoryParserCtxt(data.constData(), int(data.size())));
    if (!context || !context->sax)
        return;
    // The context's handlers are its own copy of libxml2's tree builder; the tree's events are
    // taken over, the DTD's stay with libxml2.
    TreeBuilder::install(context->sax);
    // No XML_PARSE_NOENT (entities stay unexpanded), no DTD loading or default attributes, no
    // network, no XML_PARSE_HUGE (keeps libxml2's own depth and size limits), and no messages.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    TreeBuilder builder(context.get());
    context->_private = &builder;
    xmlParseDocument(context.get());
    context->_private = nullptr;
    if (context->wellFormed && builder.hasRoot())
        m_rootObject = builder.takeRoot();
}
