/*
 * Turns the comma-separated country setting into a list of codes and decides from its length
 * whether there is a choice. The setting is read anew on each call.
 */
#include "NumberCountryCodes.h"

#include "Classes/shell/settings/Settings.h"

using namespace Qt::StringLiterals;

const QString NumberCountryCodes::kSettingName = u"NumberFromCountry"_s;

QStringList NumberCountryCodes::codes()
{
    return codesFromText(Settings::sharedInstance().getInitializedSettingForKey(kSettingName));
}

QStringList NumberCountryCodes::codesFromText(const QString &text)
{
    QStringList codes;
    const QStringList parts = text.split(u',');
    for (const QString &part : parts) {
        const QString code = part.trimmed();
        // Splitting an empty text gives one empty part, so this test also makes an unset setting
        // yield no codes.
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

bool NumberCountryCodes::offersChoice()
{
    return codes().size() >= 2;
}
