/*
 * Sets up NetworkAdView with the soma SDK object, a 30-second refresh and landing pages handed
 * over to the host.
 */
#include "SmaatoAdView.h"

#include "platform/services/AdNetworkSdk.h"

SmaatoAdView::SmaatoAdView(const QRect &parentFrame, Orientation orientation,
                           QzAdViewDelegate *delegate, const QString &positionName, QWidget *parent)
    : NetworkAdView(
          {kProviderWord, &AdNetworkSdk::soma(), kRefreshInterval, Presentation::HandOver, true},
          parentFrame, orientation, delegate, positionName, parent)
{}
