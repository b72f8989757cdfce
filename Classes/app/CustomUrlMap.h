#pragma once

#include <QString>
#include <QUrl>

// The application's own link scheme: a link from outside ("<scheme>://settings") names a screen
// by one word, and this table turns it into the navigation URL that opens the screen. Only the
// whole link, compared without regard to letter case, matches: a path, a query, a fragment or
// a trailing "/" after the word maps to nothing, and so does a navigation URL ("tt://...")
// itself, so an outside link can never reach an arbitrary screen.
//
// Stateless; any thread.
class CustomUrlMap
{
public:
    // The navigation URL to open, or a null string.
    static QString mapCustomUrl(const QUrl &url);
    static QString mapCustomUrl(const QString &url);
};
