/*
 * Shares the soma SDK object and 30-second refresh with SmaatoAdView, but has its own provider
 * word and presents from the host.
 */
#include "SmaatoIAdView.h"

#include "platform/services/AdNetworkSdk.h"

SmaatoIAdView::SmaatoIAdView(const QRect &parentFrame, Orientation orientation,
                             QzAdViewDelegate *delegate, const QString &positionName,
                             QWidget *parent)
    : NetworkAdView(
          {kProviderWord, &AdNetworkSdk::soma(), kRefreshInterval, Presentation::FromHost, true},
          parentFrame, orientation, delegate, positionName, parent)
{}
