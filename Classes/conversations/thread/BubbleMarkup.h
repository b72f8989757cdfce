#pragma once

#include <QString>

// The styled-text markup of a bubble: phone numbers and e-mail addresses marked as links, the
// text escaped, emoticon codes turned into picture tags and the inbox's search text highlighted.
//
// The highlight marks text only: it never opens a span inside a tag, an entity or a word that
// holds a link ("zarnik://", "http://", "https://", "tel://", "mailto:"), so the markup stays
// well formed and a link keeps its whole target. A link word that contains the search text is
// wrapped whole.
//
// Threading: no state of its own; reads the emoticon tables of the shared Emotifier (main
// thread).
class BubbleMarkup
{
public:
    // The span around a match; "matchingText" is the style sheet's highlight.
    static const QString kMatchOpen;
    static const QString kMatchClose;

    // The bubble's markup for a message text. Line breaks become "<br />" whether or not
    // emoticons are shown, so a bubble always keeps its lines; the measuring and the drawing use
    // this same markup.
    static QString markupForText(const QString &text, bool zoomed, bool showEmoticons,
                                 const QString &searchText);
    // The same, with the emoticon setting and the inbox's current search text.
    static QString markupForText(const QString &text, bool zoomed);

    // The inbox's search text, which the bubbles highlight (set by the inbox as it changes).
    static QString searchText();
    static void setSearchText(const QString &searchText);

    // The search text in the form it takes inside markup: escaped, and with emoticon codes as
    // their tags when emoticons are shown, so that a searched code finds its picture.
    static QString searchMarkup(const QString &searchText, bool zoomed, bool showEmoticons);

    // Highlights `searchMarkup` (already in markup form) in `markup`. A search of one word is
    // matched word by word, a link word being wrapped whole; a search of several words is
    // matched across the markup, but never so that a span would cut a link word.
    static QString highlightMatchingText(const QString &markup, const QString &searchMarkup);
    // Every match in text, left to right, each wrapped in the span (its own case kept).
    static QString simpleHighlightMatchingText(const QString &markup, const QString &searchMarkup);

    // Whether a word of text holds one of the link schemes (ignoring case).
    static bool isLinkWord(const QString &word);
};
