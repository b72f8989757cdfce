#pragma once

#include "StyledTextNode.h"

#include <QList>
#include <QString>

#include <functional>

// Turns our XHTML subset into styled-text nodes: <span class="name">, <b>, <i>, <a href>,
// <img src width height>, <br/>, and the entities &amp; &lt; &gt; &quot; &apos; &nbsp; and
// numeric ones. Anything else (an unknown tag or entity, a stray "<" or "&", a closing tag
// that closes nothing) stays in the text as written, so escaped user text never turns into
// markup and broken markup never loses characters.
//
// Plain runs outside links can go through link detection, a step that the application may
// replace: the installed URL parser splits a run into text and link nodes through addNode.
class StyledTextParser
{
public:
    using URLParser = std::function<void(StyledTextParser &parser, const QString &text)>;

    // Installs the link detection used from now on; null restores the built-in one (words
    // that start with "http://" or "https://", up to the next white space).
    static void setURLParser(URLParser parser);
    static void builtInURLParser(StyledTextParser &parser, const QString &text);

    // `lineBreaks`: line-break characters in the text become line breaks (otherwise spaces).
    // `URLs`: plain runs go through link detection.
    explicit StyledTextParser(bool lineBreaks = false, bool URLs = false);

    void parseXHTML(const QString &markup);
    // Text without markup: no tags or entities are read.
    void parseText(const QString &text);
    // Adds a node under the markup around it: bold, italic and class are inherited; text
    // inside <a> becomes part of the link.
    void addNode(StyledTextNode node);
    // Link detection over one plain run, through the installed URL parser.
    void parseURLs(const QString &text);

    QList<StyledTextNode> nodes() const { return m_nodes; }

private:
    struct Format
    {
        QString tag;
        bool bold = false;
        bool italic = false;
        QString className;
        QString linkURL;
    };

    void addPlainText(const QString &text);
    void addRun(const QString &text);
    bool handleTag(const QString &closing, const QString &name, const QString &attributes,
                   bool selfClosing);
    const Format &current() const { return m_stack.last(); }

    bool m_lineBreaks;
    bool m_URLs;
    QList<Format> m_stack;
    QList<StyledTextNode> m_nodes;
};
