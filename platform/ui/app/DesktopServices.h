#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

// Hands a web page, a number to dial or a mail address to the desktop's handler for its scheme,
// and says whether the desktop took it.
//
// On a Linux desktop the link goes to "xdg-open", which picks the user's program for the scheme
// and exits with a non-zero status when there is none; elsewhere, and where "xdg-open" is not
// installed, to QDesktopServices, which answers at once. "xdg-open" may keep running while the
// program it started runs (a browser started for the first time): the answer then comes when it
// ends.
//
// Threading: main thread. `done` runs on the main thread, after openUrl has returned, and only
// while `context` lives.
class DesktopServices
{
public:
    static void openUrl(const QUrl &url, QObject *context, std::function<void(bool opened)> done);

    // Whether the desktop names a program for links of `scheme` ("mailto"): on a Linux desktop,
    // what "xdg-mime query default x-scheme-handler/<scheme>" answers (waited for up to two
    // seconds); without "xdg-mime" the desktop cannot be asked and the answer is false.
    static bool hasHandlerForScheme(const QString &scheme);
};
