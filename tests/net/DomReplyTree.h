#pragma once

// The reply tree built the plain way, from libxml2's document tree, for comparing with what
// XMLResponse builds from the parser's events: the same options, the same rules for names,
// attributes, text and repeated children, and the same depth limit. Header-only so that the fuzz
// target can use it too.

#include "platform/net/XMLResponse.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <limits>
#include <memory>

namespace dom_reply_tree {

inline QString fromXmlChar(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

inline QString qualifiedName(const xmlChar *name, const xmlNs *ns)
{
    const QString local = fromXmlChar(name);
    if (ns && ns->prefix)
        return fromXmlChar(ns->prefix) + QLatin1Char(':') + local;
    return local;
}

// Text and CDATA only: entity references add nothing.
inline QString textOfNodes(const xmlNode *first)
{
    QString text;
    for (const xmlNode *node = first; node; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            text += fromXmlChar(node->content);
    }
    return text;
}

inline bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

inline bool elementMap(const xmlNode *element, int depth, QVariantMap &map)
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

inline void ignoreGenericError(void *, const char *, ...)
{}

struct DocumentDeleter
{
    void operator()(xmlDoc *document) const { xmlFreeDoc(document); }
};

// The tree of `data`, or an empty map when it is not well-formed or nests too deep.
inline QVariantMap parse(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > std::numeric_limits<int>::max())
        return {};
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // Encoding errors go to the generic channel whatever the options say.
    const xmlGenericErrorFunc handler = xmlGenericError;
    void *const handlerContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        xmlReadMemory(data.constData(), int(data.size()), nullptr, nullptr, options));
    xmlSetGenericErrorFunc(handlerContext, handler);
    const xmlNode *root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    QVariantMap map;
    if (!root || !elementMap(root, 1, map))
        return {};
    return map;
}

} // namespace dom_reply_tree
