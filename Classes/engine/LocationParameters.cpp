/*
 * Attaches the stored position to an outgoing request's parameters when the user's settings allow
 * it.
 */
#include "LocationParameters.h"

#include "Classes/shell/settings/Settings.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;

void addLocationParameters(QVariantMap &parameters)
{
    const Settings &settings = Settings::sharedInstance();
    if (!settings.shareMyLocation())
        return;
    const QString longitude = settings.currentLongitude();
    const QString latitude = settings.currentLatitude();
    if (longitude.isEmpty() || latitude.isEmpty())
        return;
    // The C locale keeps the stamp's digits and separators the same on every device. Both
    // coordinates were checked above, so neither goes out alone.
    parameters.insert(u"locationFixTimeStamp"_s,
                      QLocale::c().toString(QDateTime::currentDateTime(), u"MM/d/yyyy HH:mm:ss"_s));
    parameters.insert(u"longitude"_s, longitude);
    parameters.insert(u"latitude"_s, latitude);
}
