/*
 * Answers what the stored profile contains by reading Settings afresh on each call, with nothing
 * cached here, so a caller sees a stored change at once. The last two functions add and remove
 * editor addresses in the navigator's map; to balance, they must be given the same owner and the
 * same patterns.
 */
#include "SignUpProfile.h"

#include "Classes/shell/settings/Settings.h"

#include "platform/ui/navigation/Navigator.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace SignUpProfile {

QStringList offeredNumberCountryCodes()
{
    const QString list =
        Settings::sharedInstance().getInitializedSettingForKey(u"NumberFromCountry"_s);
    QStringList codes;
    // An empty list splits into one empty piece and so yields no codes; a repeated code is kept
    // and counts twice.
    for (const QString &piece : list.split(u',')) {
        const QString code = piece.trimmed();
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

bool offersNumberCountryChoice()
{
    return offeredNumberCountryCodes().size() > 1;
}

bool isNameFilled()
{
    const Settings &settings = Settings::sharedInstance();
    return !settings.firstName().isEmpty() && !settings.lastName().isEmpty();
}

bool isEmailFilled()
{
    return !Settings::sharedInstance().email().isEmpty();
}

bool isBirthdateFilled()
{
    return !Settings::sharedInstance().birthdate().isEmpty();
}

bool isGenderFilled()
{
    return !Settings::sharedInstance().gender().isEmpty();
}

bool isZipcodeFilled()
{
    return !Settings::sharedInstance().zipcode().isEmpty();
}

bool isNumberFromCountryFilled()
{
    return !Settings::sharedInstance().numberFromCountry().isEmpty();
}

// Both names go into a single arg call, so a first name that contains "%2" is left as it is. With
// only the last name "Lee", " Lee" is trimmed to "Lee".
QString displayName()
{
    const Settings &settings = Settings::sharedInstance();
    // A null part joins as an empty text.
    return u"%1 %2"_s.arg(settings.firstName(), settings.lastName()).trimmed();
}

void mapEditors(const void *owner, const QList<std::pair<QString, QString>> &patterns)
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    // Held across the whole loop, so no other holder of the lock sees half of the patterns mapped.
    std::lock_guard guard(map.lock());
    for (const auto &[pattern, className] : patterns)
        map.fromSharedViewController(owner, pattern, className);
}

void unmapEditors(const void *owner, const QList<std::pair<QString, QString>> &patterns)
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard guard(map.lock());
    for (const auto &[pattern, className] : patterns)
        map.removeURL(owner, pattern);
}

} // namespace SignUpProfile
