/*
 * Holds the host as a raw pointer paired with its lifetime token, and answers version questions
 * for the ad slots.
 */
#include "QzAdView.h"

#include <QVersionNumber>

bool adSystemVersionAtLeast(int major)
{
    // Only the first number counts, so 4.3.1 gives 4; a text that doesn't start with a number
    // gives 0.
    return QVersionNumber::fromString(Device::current().systemVersion()).majorVersion() >= major;
}

QzAdView::QzAdView(const QRect &parentFrame, Orientation orientation, QzAdViewDelegate *delegate,
                   const QString &positionName, QWidget *parent)
    : QWidget(parent)
{
    // The frame and the position name belong to the network views; the base keeps the host.
    (void)parentFrame;
    (void)orientation;
    (void)positionName;
    setDelegate(delegate);
}

QzAdViewDelegate *QzAdView::delegate() const
{
    // A destroyed host's token has expired, so it reads as null.
    return m_delegateLifetime.expired() ? nullptr : m_delegate;
}

void QzAdView::setDelegate(QzAdViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateLifetime = delegate ? delegate->lifetimeToken() : std::weak_ptr<void>();
}

bool QzAdView::shouldAnimate() const
{
    return adSystemVersionAtLeast(4);
}
