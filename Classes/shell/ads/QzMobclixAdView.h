#pragma once

#include "NetworkAdView.h"

// The banner view of the "mobclix" network's phone banner (320 x 50); its touch-through page is
// shown from the host's screen. Main thread only.
class QzMobclixAdView : public NetworkAdView
{
    Q_OBJECT

public:
    static inline const QString kProviderWord = QStringLiteral("mobclix");
    // Seconds between banners: the network's own cycle.
    static constexpr double kRefreshInterval = 30.0;

    QzMobclixAdView(const QRect &parentFrame, Orientation orientation, QzAdViewDelegate *delegate,
                    const QString &positionName, QWidget *parent = nullptr);
};
