#pragma once

#include <QRect>

#include <functional>

class QWidget;

// View animations: fades and frame moves with a completion. Alpha 0 means hidden and not
// touchable, so a view that fades out is hidden at the end and one that fades in is shown first.
// Tests switch durations off; every animation then finishes at once, completion included.
class Animation
{
public:
    static constexpr double defaultDuration = 0.3; // seconds

    static void setDurationsDisabled(bool disabled);
    static bool durationsDisabled();

    // The completion runs after the change, and not at all when the view is destroyed first.
    static void fade(QWidget *view, qreal toAlpha, double seconds,
                     std::function<void()> completion = {});
    // A move replaces the one already running on the view, whose completion runs at once.
    static void moveFrame(QWidget *view, const QRect &toFrame, double seconds,
                          std::function<void()> completion = {});
    // Sets the frame now; a move still running on the view ends first (its completion runs), so
    // that it cannot carry the view back to where it was heading.
    static void setFrame(QWidget *view, const QRect &frame);

    static qreal alpha(const QWidget *view);
    static void setAlpha(QWidget *view, qreal alpha);
};
