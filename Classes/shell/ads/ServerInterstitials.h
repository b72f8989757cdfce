#pragma once

#include <QString>

// The interstitial lists the server hands out: the server-initialised settings may carry
// "header_interstitials" and "feature_interstitials", each a comma-separated list of picture
// names. A list the server sends for the first time (or changed since the last time) replaces
// the inbox's or the launcher's list; the same text sent again is not taken a second time, so
// that a name the user has dismissed does not come back with every settings refresh. An absent
// or empty entry leaves the list as it is. Main thread only.
class ServerInterstitials
{
public:
    static inline const QString kHeaderKey = QStringLiteral("header_interstitials");
    static inline const QString kFeatureKey = QStringLiteral("feature_interstitials");

    // Takes the server's lists into the settings, as described above.
    static void adoptFromInitializedSettings();
};
