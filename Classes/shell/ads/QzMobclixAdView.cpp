/*
 * Sets up NetworkAdView for one network: its provider word, its SDK object, a 30-second refresh
 * and landing pages presented from the host's screen.
 */
#include "QzMobclixAdView.h"

#include "platform/services/AdNetworkSdk.h"

QzMobclixAdView::QzMobclixAdView(const QRect &parentFrame, Orientation orientation,
                                 QzAdViewDelegate *delegate, const QString &positionName,
                                 QWidget *parent)
    : NetworkAdView({kProviderWord, &AdNetworkSdk::mobclix(), kRefreshInterval,
                     Presentation::FromHost, false},
                    parentFrame, orientation, delegate, positionName, parent)
{}
