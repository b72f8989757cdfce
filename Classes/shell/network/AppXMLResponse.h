#pragma once

#include "platform/net/XMLResponse.h"

#include <QVariant>

// The reply of an API request: the body as an XML tree of maps (repeated children as lists),
// after the characters that XML 1.0 does not allow have been removed, so that a stray control
// character in a text does not cost the whole reply.
class AppXMLResponse : public XMLResponse
{
public:
    // A body that is valid UTF-8 is cleaned and parsed; any other body is parsed as it came.
    // Never fails the load: a body that is not XML gives an empty tree.
    std::optional<NetworkError> processResponse(URLRequest *request,
                                                const QByteArray &data) override;

    // The text under `name` in an element's map, whether the server sent it as an attribute or
    // as a child element (the first of several); null when absent or empty.
    static QString textForKey(const QVariantMap &element, const QString &name);
    // The element's map under `name` (the first of several); empty when absent or not an element.
    static QVariantMap elementForKey(const QVariantMap &element, const QString &name);
};
