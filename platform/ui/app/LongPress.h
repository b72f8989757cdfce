#pragma once

#include "platform/foundation/Scheduler.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// A press held on a widget for a second, and the menu it opens. The long press watches its
// widget (and any child whose presses count as presses on it): a mouse press starts the hold, a
// release ends it, a move keeps it. When the hold runs its time, held() is emitted; the widget
// then shows its menu through showMenu(), and until the menu closes (menuClosed()) presses,
// moves and releases on the watched widgets are swallowed, so that the press that opened the
// menu cannot also act on the widget. Otherwise events pass through untouched.
//
// The hold is timed on the shared Scheduler, so tests move time instead of waiting. The menu
// is any object; the long press owns it: a newer menu or the long press's end deletes it later.
//
// Threading: main thread only. The long press is a child of its widget and lives as long as it.
class LongPress : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHoldMs = 1000;

    explicit LongPress(QWidget *widget);
    ~LongPress() override;

    // Presses on `child` count as presses on the widget.
    void watch(QWidget *child);

    // Starts the hold again from now, unless it may not start (see setCanStart).
    void start();
    void cancel();
    bool isPending() const { return m_hold.isPending(); }
    // Asked at every start: a hold that may not start leaves a pending one running.
    void setCanStart(std::function<bool()> canStart) { m_canStart = std::move(canStart); }

    // The view of the navigator's top screen when it holds the widget, else null: a menu is
    // shown only over the screen the user is looking at.
    QWidget *topScreenView() const;

    // The menu opened by the hold: touches are swallowed from now on. A menu shown before is
    // deleted later.
    void showMenu(QObject *menu);
    // The menu on show, or null.
    QObject *menu() const { return m_menu; }
    // A menu closed: touches pass again, and the menu is deleted later.
    void menuClosed(QObject *menu);
    bool eatsTouches() const { return m_eatTouches; }

Q_SIGNALS:
    // The press was held for kHoldMs.
    void held();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget = nullptr;
    Scheduler::Handle m_hold;
    std::function<bool()> m_canStart;
    QPointer<QObject> m_menu;
    bool m_eatTouches = false;
};
