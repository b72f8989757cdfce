#pragma once

#include <QStringList>

// The countries the service offers numbers in: the server-initialised setting
// "NumberFromCountry", a comma-separated list of ISO codes. Each code is trimmed and empty
// entries are dropped, so "US, GB" offers two countries and "US," one. The choice of a number's
// country is offered only when the list holds two or more codes.
class NumberCountryCodes
{
public:
    static const QString kSettingName;

    // The codes in the setting's order; empty when the setting is unset.
    static QStringList codes();
    static QStringList codesFromText(const QString &text);
    // Two or more codes.
    static bool offersChoice();
};
