#pragma once

#include <QString>

class HeaderItem;

// The styled-text markup of an inbox row's text, built the same way for a cell's first fill and
// after a theme change. The text is escaped and its line breaks kept; with emoticons on, their
// codes become 16 x 16 pictures. Numbers and addresses stay as written: the row is tapped as a
// whole to open its thread, so its text carries no links (and shows no "tel://" or "mailto://").
// A failed newest message gets the delivery-error line in front; one waiting to be sent gets the
// no-connection line while the network is unreachable.
//
// Threading: no state of its own; reads the shared Emotifier's tables (main thread).
class HeaderMarkup
{
public:
    static QString markupForText(const QString &text, int messageStatus, bool showEmoticons,
                                 bool networkReachable);
    // The same with the emoticon setting and the network's current state.
    static QString markupForItem(const HeaderItem &item);
    static bool networkReachable();
};
