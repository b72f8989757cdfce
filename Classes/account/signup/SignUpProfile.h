#pragma once

#include <QString>
#include <QStringList>

#include <utility>

// What the sign-up and profile tables read from the stored profile: which rows count as filled,
// the texts they show, and the countries the service offers for a new number; and how they map
// the editors' addresses while they live.
//
// Main thread only (it reads the settings store).
namespace SignUpProfile {

// The editors' addresses, in the order of the profile rows.
inline constexpr const char *kNameURL = "tt://changeName";
inline constexpr const char *kEmailURL = "tt://changeEmail";
inline constexpr const char *kDateOfBirthURL = "tt://changeDateOfBirth";
inline constexpr const char *kGenderURL = "tt://changeGender";
inline constexpr const char *kZipcodeURL = "tt://changeZipcode";
inline constexpr const char *kNumberFromCountryURL = "tt://changeNumberFromCountry";

// The birth date and zip code stored when the user agrees without giving them. The date is
// written as every birth date is, "MM/dd/yyyy".
inline constexpr const char *kDefaultBirthdate = "01/01/1900";
inline constexpr const char *kDefaultZipcode = "00000";

// The ISO codes of the server's "NumberFromCountry", in list order: split at ",", each trimmed,
// empty pieces dropped (so "US, GB" offers two countries).
QStringList offeredNumberCountryCodes();
// Whether the service offers more than one country, so that the user must choose.
bool offersNumberCountryChoice();

bool isNameFilled();
bool isEmailFilled();
bool isBirthdateFilled();
bool isGenderFilled();
bool isZipcodeFilled();
bool isNumberFromCountryFilled();

// "First Last" with an unset part read as empty (never a placeholder word), trimmed; empty when
// neither is set.
QString displayName();

// Maps each (address, screen class) pair as a shared screen of `owner`, or removes `owner`'s
// mapping of each, holding the navigation map's lock. The map counts owners: an address two
// tables map stays until both have let it go.
void mapEditors(const void *owner, const QList<std::pair<QString, QString>> &patterns);
void unmapEditors(const void *owner, const QList<std::pair<QString, QString>> &patterns);

} // namespace SignUpProfile
