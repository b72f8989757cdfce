#include "XMLResponse.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QSet>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

const QString XMLResponse::kTextKey = QStringLiteral("#text");

namespace {

struct DocumentDeleter
{
    void operator()(xmlDoc *document) const { xmlFreeDoc(document); }
};

QString fromXmlChar(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

QString qualifiedName(const xmlChar *name, const xmlNs *ns)
{
    const QString local = fromXmlChar(name);
    if (ns && ns->prefix)
        return fromXmlChar(ns->prefix) + QLatin1Char(':') + local;
    return local;
}

// Only text and CDATA count: entity references are deliberately skipped, so that no entity
// (internal or external) is ever expanded into the tree.
QString textOfNodes(const xmlNode *first)
{
    QString text;
    for (const xmlNode *node = first; node; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            text += fromXmlChar(node->content);
    }
    return text;
}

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

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// Answers false when the element nests too deep; the whole tree is then dropped.
bool elementMap(const xmlNode *element, int depth, QVariantMap &map)
{
    if (depth > XMLResponse::kMaxDepth)
        return false;

    for (const xmlAttr *attribute = element->properties; attribute; attribute = attribute->next)
        map.insert(qualifiedName(attribute->name, attribute->ns), textOfNodes(attribute->children));

    QSet<QString> childNames;
    bool hasChildElements = false;
    for (const xmlNode *node = element->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        hasChildElements = true;
        QVariantMap child;
        if (!elementMap(node, depth + 1, child))
            return false;
        const QString name = qualifiedName(node->name, node->ns);
        if (!childNames.contains(name)) {
            childNames.insert(name);
            map.insert(name, child);
            continue;
        }
        QVariant &existing = map[name];
        if (existing.typeId() == QMetaType::QVariantList) {
            QVariantList list = existing.toList();
            list.append(child);
            existing = list;
        } else {
            existing = QVariantList{existing, child};
        }
    }

    const QString text = textOfNodes(element->children);
    if (!text.isEmpty() && !(hasChildElements && isBlank(text)))
        map.insert(XMLResponse::kTextKey, text);
    return true;
}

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

    // No XML_PARSE_NOENT (entities stay unexpanded), no DTD loading or default attributes, no
    // network, no XML_PARSE_HUGE (keeps libxml2's own depth and size limits), and no messages.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const QuietGenericErrors quiet;
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        xmlReadMemory(data.constData(), int(data.size()), nullptr, nullptr, options));
    if (!document)
        return;
    const xmlNode *root = xmlDocGetRootElement(document.get());
    if (!root)
        return;
    QVariantMap map;
    if (elementMap(root, 1, map))
        m_rootObject = map;
}
