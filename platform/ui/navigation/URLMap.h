#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// The navigator's table from URL patterns to screens or to operations of objects.
//
// A pattern is a URL whose last component may name the screen's initialiser in parentheses,
// "tt://thread/(initWithThreadIdString:)"; that component of an opened URL becomes the
// initialiser's argument. "*" catches every URL that nothing else maps, except a URL of a scheme
// that some pattern of the map has (the program's own screens, "tt://..."): an unmapped URL of
// that scheme stays unmapped, so that opening it opens nothing. Literal patterns win over
// patterns with an argument, which are tried in the order they were mapped.
//
// A screen is mapped by its class name; the class may be registered with the screen registry
// later (ViewControllerRegistry). Until it is, opening the URL opens nothing and logs an error.
//
// Registrations are counted per owner: a pattern stays mapped while any owner holds it, and an
// owner removes only its own holds. Every call takes the map's lock, which callers may also hold
// across several calls (it is recursive).
class URLMap
{
public:
    enum class Mode { Shared, Modal };
    using Operation = std::function<void(const QVariantMap &query)>;

    struct Match
    {
        QString pattern;
        bool isOperation = false;
        bool isCatchAll = false;
        // Screens.
        QString className;
        QString initializer; // "initWithThreadIdString:", or empty for the plain initialiser
        Mode mode = Mode::Shared;
        QString parentURL;
        QString argument; // the last component's text; the whole URL for the catch-all
        // Operations.
        QPointer<QObject> context;
        bool hasContext = false;
        Operation operation;
    };

    // Shared screens are reused while they exist; a parent URL opens first and the screen is
    // pushed on top of it.
    bool fromSharedViewController(const void *owner, const QString &pattern,
                                  const QString &className, const QString &parentURL = {});
    // Modal screens open each time anew in their own navigation controller.
    bool fromModalViewController(const void *owner, const QString &pattern,
                                 const QString &className);
    // Opening the URL runs the operation with the URL's query. With a context object, the
    // operation is skipped once the context is gone.
    bool fromObjectOperation(const void *owner, const QString &pattern, QObject *context,
                             Operation operation);

    // Drops one hold of the owner on the pattern; answers whether the owner held it.
    bool removeURL(const void *owner, const QString &pattern);
    // Drops every hold of the owner.
    void removeAllURLs(const void *owner);
    void removeAll();

    bool isMapped(const QString &pattern) const;
    int ownerCount(const QString &pattern) const;
    QStringList patterns() const;

    std::optional<Match> match(const QString &url) const;

    std::recursive_mutex &lock() const { return m_lock; }

private:
    struct Mapping
    {
        QString pattern;
        QString scheme;
        QStringList components;
        bool hasArgument = false;
        Match target;
        std::map<const void *, int> owners;
    };

    bool add(const void *owner, const QString &pattern, Match target);

    mutable std::recursive_mutex m_lock;
    std::vector<Mapping> m_mappings;
};
