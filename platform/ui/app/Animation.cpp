#include "Animation.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

#include <atomic>

namespace {

std::atomic<bool> s_durationsDisabled{false};
const char *const hiddenByAlphaProperty = "kolvoHiddenByAlpha";

QGraphicsOpacityEffect *opacityEffect(QWidget *view)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        effect->setOpacity(1.0);
        view->setGraphicsEffect(effect);
    }
    return effect;
}

int milliseconds(double seconds)
{
    return Animation::durationsDisabled() ? 0 : qMax(0, int(seconds * 1000.0));
}

void runAnimation(QWidget *view, QPropertyAnimation *animation, std::function<void()> completion)
{
    if (animation->duration() == 0) {
        animation->targetObject()->setProperty(animation->propertyName(), animation->endValue());
        animation->deleteLater();
        if (completion)
            completion();
        return;
    }
    QObject::connect(animation, &QPropertyAnimation::finished, view,
                     [completion = std::move(completion)] {
                         if (completion)
                             completion();
                     });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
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
    auto *animation = new QPropertyAnimation(effect, "opacity", view);
    animation->setDuration(milliseconds(seconds));
    animation->setStartValue(effect->opacity());
    animation->setEndValue(toAlpha);
    QPointer<QWidget> guard(view);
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
    auto *animation = new QPropertyAnimation(view, "geometry", view);
    animation->setDuration(milliseconds(seconds));
    animation->setStartValue(view->geometry());
    animation->setEndValue(toFrame);
    runAnimation(view, animation, std::move(completion));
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
        if (!view->isHidden()) {
            view->setProperty(hiddenByAlphaProperty, true);
            view->hide();
        }
    } else if (view->property(hiddenByAlphaProperty).toBool()) {
        view->setProperty(hiddenByAlphaProperty, false);
        view->show();
    }
}
