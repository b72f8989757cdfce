/*
 * Animates a widget's opacity and geometry and runs a callback afterwards. Opacity lives in a
 * QGraphicsOpacityEffect installed on first use, and a dynamic property on the widget remembers
 * that alpha 0 hid it. Fades and moves both go through runAnimation(), which either applies the
 * end value on the spot or starts a timed animation that carries its completion. A new frame move
 * or a direct frame change first stops the move in progress.
 */
#include "Animation.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <atomic>

namespace {

// Read when a duration is computed, so a change leaves animations already started as they are.
std::atomic<bool> s_durationsDisabled{false};
// Set on a view that setAlpha() hid, to tell it from one hidden by other code, which a change of
// alpha must not show again.
const char *const hiddenByAlphaProperty = "kolvoHiddenByAlpha";

QGraphicsOpacityEffect *opacityEffect(QWidget *view)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        effect->setOpacity(1.0);
        // A widget holds one graphics effect, so this replaces an effect of another kind.
        view->setGraphicsEffect(effect);
    }
    return effect;
}

int milliseconds(double seconds)
{
    // Truncates: 0.25 gives 250, while 0.0005 gives 0 and so takes the immediate path in
    // runAnimation().
    return Animation::durationsDisabled() ? 0 : qMax(0, int(seconds * 1000.0));
}

// An animation that holds its completion, so that one cut short can still run it.
class ViewAnimation : public QPropertyAnimation
{
public:
    using QPropertyAnimation::QPropertyAnimation;

    // Runs the completion once, whether the animation ended or was cut short.
    void complete()
    {
        // Emptied before the call, so a completion that leads back here finds nothing to run a
        // second time.
        std::function<void()> run = std::move(m_completion);
        m_completion = nullptr;
        if (run)
            run();
    }
    void setCompletion(std::function<void()> completion) { m_completion = std::move(completion); }

private:
    std::function<void()> m_completion;
};

void runAnimation(QWidget *view, ViewAnimation *animation, std::function<void()> completion)
{
    // Needs no event loop: the value is set and the completion has run before the caller gets
    // control back.
    if (animation->duration() == 0) {
        animation->targetObject()->setProperty(animation->propertyName(), animation->endValue());
        animation->deleteLater();
        if (completion)
            completion();
        return;
    }
    animation->setCompletion(std::move(completion));
    // The view as context: a view destroyed first runs no completion.
    QPointer<ViewAnimation> guard(animation);
    QObject::connect(animation, &QPropertyAnimation::finished, view, [guard] {
        if (guard)
            guard->complete();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Ends the frame moves running on the view where they are, each completion run: the frame
// set next is the one that stays.
void cutFrameMovesShort(QWidget *view)
{
    for (ViewAnimation *running : view->findChildren<ViewAnimation *>(Qt::FindDirectChildrenOnly)) {
        // Fades are children of the same view and must go on; stopped moves are just waiting to be
        // deleted.
        if (running->propertyName() != "geometry" ||
            running->state() == QAbstractAnimation::Stopped)
            continue;
        QPointer<ViewAnimation> guard(running);
        running->stop(); // deletes it once control returns to the event loop
        // An animation stopped before its end does not emit finished(), so the completion is run
        // by hand.
        if (guard)
            guard->complete();
    }
}

} // namespace

void Animation::setDurationsDisabled(bool disabled)
{
    s_durationsDisabled = disabled;
}

bool Animation::durationsDisabled()
{
    return s_durationsDisabled;
}

void Animation::fade(QWidget *view, qreal toAlpha, double seconds, std::function<void()> completion)
{
    if (!view)
        return;
    toAlpha = qBound(0.0, toAlpha, 1.0);
    auto *effect = opacityEffect(view);
    if (toAlpha > 0.0 && view->property(hiddenByAlphaProperty).toBool()) {
        view->setProperty(hiddenByAlphaProperty, false);
        view->show();
    }
    auto *animation = new ViewAnimation(effect, "opacity", view);
    animation->setDuration(milliseconds(seconds));
    // Starts from the present opacity, so a view at 0.4 does not jump first.
    animation->setStartValue(effect->opacity());
    animation->setEndValue(toAlpha);
    QPointer<QWidget> guard(view);
    // setAlpha() comes before the caller's completion, which therefore finds a view faded to 0
    // already hidden.
    runAnimation(view, animation, [guard, toAlpha, completion = std::move(completion)] {
        if (!guard)
            return;
        Animation::setAlpha(guard, toAlpha);
        if (completion)
            completion();
    });
}

void Animation::moveFrame(QWidget *view, const QRect &toFrame, double seconds,
                          std::function<void()> completion)
{
    if (!view)
        return;
    cutFrameMovesShort(view);
    auto *animation = new ViewAnimation(view, "geometry", view);
    animation->setDuration(milliseconds(seconds));
    // Read after the cut: a move from x 0 to 100 stopped at 40 leaves the view there, and the new
    // one starts at 40. A frame set by the old move's completion is taken in too.
    animation->setStartValue(view->geometry());
    animation->setEndValue(toFrame);
    runAnimation(view, animation, std::move(completion));
}

void Animation::setFrame(QWidget *view, const QRect &frame)
{
    if (!view)
        return;
    cutFrameMovesShort(view);
    view->setGeometry(frame);
}

qreal Animation::alpha(const QWidget *view)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void Animation::setAlpha(QWidget *view, qreal alpha)
{
    alpha = qBound(0.0, alpha, 1.0);
    opacityEffect(view)->setOpacity(alpha);
    if (alpha == 0.0) {
        // isHidden() is about the view's own state, so a view whose parent is not showing can
        // still be marked here. One hidden by other code stays unmarked, and raising alpha later
        // will not reveal it.
        if (!view->isHidden()) {
            view->setProperty(hiddenByAlphaProperty, true);
            view->hide();
        }
    } else if (view->property(hiddenByAlphaProperty).toBool()) {
        view->setProperty(hiddenByAlphaProperty, false);
        view->show();
    }
}
