#pragma once

#include "QzAdViewDelegate.h"

#include "platform/foundation/Device.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

// The banner view that the ad manager hands a host screen for its slot. The base holds the host
// as its delegate (not retained: it is told nothing once the host is gone) and two flags, and
// declares the hooks the hosts call; each network's view derives from it.
//
// Main thread only.
class QzAdView : public QWidget
{
    Q_OBJECT

public:
    using Orientation = Device::Orientation;

    QzAdView(const QRect &parentFrame, Orientation orientation, QzAdViewDelegate *delegate,
             const QString &positionName, QWidget *parent = nullptr);

    QzAdViewDelegate *delegate() const;
    void setDelegate(QzAdViewDelegate *delegate);
    // True after the network delivered a banner, false again after a failed load.
    bool bannerLoaded() const { return m_bannerLoaded; }
    // True while the banner's landing page is open.
    bool actionInProgress() const { return m_actionInProgress; }

    // Resumes or restarts refreshing.
    virtual void rollOver() {}
    // Stops refreshing.
    virtual void stopTimer() {}
    // Every view refreshes on its own cycle; the hosts' intervals change nothing.
    virtual void setInterval(double seconds) { (void)seconds; }
    virtual void setOrientation(Orientation orientation) { (void)orientation; }
    virtual double getBannerHeightForOrientation(Orientation orientation) const
    {
        (void)orientation;
        return 0.0;
    }
    virtual QWidget *getBanner() const { return nullptr; }
    // Whether the hosts animate the banner's moves (a system of version 4.0 or later).
    virtual bool shouldAnimate() const;

    // The provider word of the network behind the view; empty for the base.
    virtual QString providerWord() const { return {}; }

protected:
    void setBannerLoaded(bool loaded) { m_bannerLoaded = loaded; }
    void setActionInProgress(bool inProgress) { m_actionInProgress = inProgress; }

private:
    QzAdViewDelegate *m_delegate = nullptr;
    std::weak_ptr<void> m_delegateLifetime;
    bool m_bannerLoaded = false;
    bool m_actionInProgress = false;
};

// Whether the device's system version is at least `major` (the version-dependent branches of the
// ad slots).
bool adSystemVersionAtLeast(int major);
