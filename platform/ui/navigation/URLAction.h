#pragma once

#include <QVariantMap>

// How to open a URL: a query that joins the URL's own (its values may be objects, and win over
// the URL's), animation, and whether the URL came from outside the program (a link in a message,
// a server's reply, a web page). URLs from outside open only a mapped screen pattern or, through
// the catch-all, an http or https page; never an object's operation.
struct URLAction
{
    QVariantMap query;
    bool animated = true;
    bool fromOutside = false;
};
