#pragma once

#include "ViewController.h"
#include "ViewControllerRegistry.h"

#include <QMetaObject>
#include <QString>
#include <QVariantMap>

#include <type_traits>
#include <utility>

// One call registers a screen: its factory under the class's own meta-object name and the
// initialiser named in the pattern's last component, and the pattern in the navigator's map.
// Class name, initialiser and pattern come from one place, so they cannot disagree.
//
//   registerScreen<ThreadScreen>(owner, "tt://thread/(initWithThreadIdString:)",
//                                [](const QString &id, const QVariantMap &) {
//                                    return new ThreadScreen(id);
//                                },
//                                {ScreenKind::Shared, "tt://header"});
//
// Main thread. The owner holds the pattern until it removes it (URLMap::removeURL) or all of its
// patterns (URLMap::removeAllURLs); the factory stays registered for the process.
enum class ScreenKind { Shared, Modal };

struct ScreenRoute
{
    ScreenKind kind = ScreenKind::Shared;
    // Shared screens only: a URL opened first, the screen then pushed on top of it.
    QString parentURL;
};

// The name the navigator and the persisted screens know the class by. A class without its own
// Q_OBJECT would answer its base's name, so such a class is refused at compile time.
template <typename Screen> QString screenClassName()
{
    static_assert(std::is_base_of_v<ViewController, Screen>, "a screen is a ViewController");
    static_assert(std::is_same_v<decltype(&Screen::qt_metacall),
                                 int (Screen::*)(QMetaObject::Call, int, void **)>,
                  "a screen registered by type declares Q_OBJECT, so that its name is its own");
    return QString::fromLatin1(Screen::staticMetaObject.className());
}

namespace screen_registration {
// Answers false (logged) for a malformed pattern; nothing is mapped then.
bool map(const void *owner, const QString &pattern, const QString &className,
         ViewControllerRegistry::Factory factory, const ScreenRoute &route);
} // namespace screen_registration

// The factory gets the pattern's argument (empty without one; the whole URL for "*") and the
// URL's query, and answers the new screen.
template <typename Screen, typename Make>
bool registerScreen(const void *owner, const QString &pattern, Make make,
                    const ScreenRoute &route = {})
{
    static_assert(std::is_invocable_r_v<Screen *, Make &, const QString &, const QVariantMap &>,
                  "the factory takes (argument, query) and answers the registered screen type");
    return screen_registration::map(
        owner, pattern, screenClassName<Screen>(),
        [make = std::move(make)](const QString &argument, const QVariantMap &query) mutable
        -> ViewController * { return make(argument, query); },
        route);
}

// Registers a screen class without mapping a pattern: for screens whose patterns another screen
// maps by class name while it lives (a menu and its sub-screens). `initializer` is the one the
// owner's pattern names in its last component ("initWithCategory:"), empty for the plain one.
//
//   registerScreenClass<SoundsScreen>({}, [](const QString &, const QVariantMap &) {
//       return new SoundsScreen();
//   });
template <typename Screen, typename Make>
void registerScreenClass(const QString &initializer, Make make)
{
    static_assert(std::is_invocable_r_v<Screen *, Make &, const QString &, const QVariantMap &>,
                  "the factory takes (argument, query) and answers the registered screen type");
    ViewControllerRegistry::sharedInstance().registerClass(
        screenClassName<Screen>(), initializer,
        [make = std::move(make)](const QString &argument, const QVariantMap &query) mutable
        -> ViewController * { return make(argument, query); });
}

// The same for a screen opened with its plain initialiser.
template <typename Screen, typename Make> void registerScreenClass(Make make)
{
    registerScreenClass<Screen>(QString(), std::move(make));
}
