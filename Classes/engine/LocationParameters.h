#pragma once

#include <QVariantMap>

// Adds "locationFixTimeStamp" (now, "MM/d/yyyy HH:mm:ss" in the device's time zone), "longitude"
// and "latitude" to a request's parameters while the user shares the location and both stored
// coordinates are set; adds nothing otherwise.
void addLocationParameters(QVariantMap &parameters);
