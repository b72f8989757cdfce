#pragma once

#include "platform/ui/text/StyledTextNode.h"

#include <QList>
#include <QString>

#include <functional>

class StyledTextParser;

// Link detection for message text: web addresses, phone numbers, e-mail addresses and links into
// the application itself become link nodes of the styled-text parser, with a short display text
// and a cleaned target. Installed into the parser at launch, it replaces the parser's own
// detection wherever a caller asks for links.
//
// A link word starts at a scheme ("zarnik://", "http://", "https://", "tel://", "mailto:",
// ignoring case, also inside a word) and runs to the next white space. Targets are only ever
// made in the allowed forms: http and https as written, "tel://" with nothing but "+", digits
// and the formatting characters "-(). " (no "*" or "#" codes), "mailto:address", and the
// application's own first URL scheme for "zarnik://"; a word that does not fit stays text.
//
// Threading: no state; runs wherever the styled text is parsed (the main thread).
class MessageLinkParser
{
public:
    using AddNode = std::function<void(const StyledTextNode &node)>;

    // Makes every parser that looks for links use parseURLs from now on.
    static void install();
    static void parseURLs(StyledTextParser &parser, const QString &text);
    // Splits one run of text into text and link nodes, in order.
    static void split(const QString &text, const AddNode &add);
    static QList<StyledTextNode> nodesForText(const QString &text);

    // Each acts only when its prefix starts the text (ignoring case).
    static QString stringByReplacingScheme(const QString &text);
    static QString stringByRemovingZarnikPrefix(const QString &text);
    static QString stringByRemovingMailtoPrefix(const QString &text);
    static QString stringByRemovingTelephonePrefix(const QString &text);
    // Line breaks, then punctuation, off both ends.
    static QString trimmedText(const QString &text);
    // Whether a "tel://" target dials only a plain number.
    static bool isPlainTelephoneTarget(const QString &target);
};
