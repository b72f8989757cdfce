#pragma once

#include "NetworkAdView.h"

// The banner view of the "smaato" network's banner that carries the platform's own ads; its landing
// page is shown from the host's screen. Main thread only.
class SmaatoIAdView : public NetworkAdView
{
    Q_OBJECT

public:
    static inline const QString kProviderWord = QStringLiteral("smaato-iad");
    // Seconds between banners: the network's own cycle.
    static constexpr double kRefreshInterval = 30.0;

    SmaatoIAdView(const QRect &parentFrame, Orientation orientation, QzAdViewDelegate *delegate,
                  const QString &positionName, QWidget *parent = nullptr);
};
