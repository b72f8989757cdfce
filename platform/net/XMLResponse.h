#pragma once

#include "URLResponse.h"

#include <QString>
#include <QVariantMap>

// Reads a reply body as XML into a tree of maps. rootObject() is the map of the root element
// (whatever its name). An element's map holds:
//  - each attribute under its name, as text;
//  - each child element under its name, as the child's map; children that share a name become a
//    list of their maps in document order (a child also replaces an attribute of its name);
//  - the element's own text under kTextKey, read with textOfElement().
//
// The parser never loads anything: no DTD, no external entity, no network. Entities declared in
// the document are not expanded (their references contribute no text), so entity bombs and
// references to local files yield nothing. A body that is not well-formed XML, or nests deeper
// than kMaxDepth, gives an empty tree; the load itself still succeeds, and readers simply find
// none of their elements.
class XMLResponse : public URLResponse
{
public:
    // Not a legal XML name, so no attribute or child can collide with it.
    static const QString kTextKey;
    static constexpr int kMaxDepth = 256;

    std::optional<NetworkError> processResponse(URLRequest *request,
                                                const QByteArray &data) override;

    QVariantMap rootObject() const { return m_rootObject; }

    // The text of an element's map; null when the element has no text. Text made only of white
    // space between child elements is layout and does not count.
    static QString textOfElement(const QVariantMap &element);

protected:
    // Parses `data` into rootObject(); an empty map when it is not well-formed XML.
    void parse(const QByteArray &data);

private:
    QVariantMap m_rootObject;
};
