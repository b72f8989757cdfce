#pragma once

#include "NetworkAdView.h"

// The banner view of the "smaato" network's standard banner; its landing page is handed to the host
// to show and close. Main thread only.
class SmaatoAdView : public NetworkAdView
{
    Q_OBJECT

public:
    static inline const QString kProviderWord = QStringLiteral("smaato");
    // Seconds between banners: the network's own cycle.
    static constexpr double kRefreshInterval = 30.0;

    SmaatoAdView(const QRect &parentFrame, Orientation orientation, QzAdViewDelegate *delegate,
                 const QString &positionName, QWidget *parent = nullptr);
};
