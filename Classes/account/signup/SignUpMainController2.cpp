/*
 * Collects a new account's profile through check-marked rows and accepts the terms once the
 * required values are stored. Selecting a row opens an editor by its address; the table reads the
 * values back from Settings whenever it rebuilds its rows. Agreeing runs validateInput first, and
 * only a true result marks the terms accepted and closes the screen.
 */
#include "SignUpMainController2.h"

#include "SignUpProfile.h"

#include "Classes/account/settings/SettingsDataSource.h"
#include "Classes/shell/settings/Settings.h"

#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/tables/TableImageItem.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCheckedImage = u"bundle://Checkmark-32.png"_s;
const QString kUncheckedImage = u"bundle://NoCheckmark-32.png"_s;

// The check image is chosen when the row is made, so a later change of the setting shows only
// after a rebuild.
std::shared_ptr<TableImageItem> profileRow(const QString &text, const char *url, bool filled)
{
    return TableImageItem::itemWithText(text, filled ? kCheckedImage : kUncheckedImage,
                                        QString::fromLatin1(url));
}

void showOkAlert(const QString &title, const QString &message)
{
    auto *alert = new AlertView(title, message, nullptr, Localizer::localizedString(u"Ok"_s));
    alert->show();
}

} // namespace

QList<std::pair<QString, QString>> SignUpMainController2::editorPatterns()
{
    using namespace SignUpProfile;
    return {
        {QString::fromLatin1(kEmailURL), u"ChangeEmailController"_s},
        {QString::fromLatin1(kDateOfBirthURL), u"ChangeDateOfBirthController"_s},
        {QString::fromLatin1(kGenderURL), u"ChangeGenderController"_s},
        {QString::fromLatin1(kNumberFromCountryURL), u"ChangeNumberFromCountryController2"_s},
        {QString::fromLatin1(kNameURL), u"ChangeNameController"_s},
        {QString::fromLatin1(kZipcodeURL), u"ChangeZipcodeController"_s},
    };
}

// The patterns come from a static function because the base class needs them before this part of
// the object is constructed.
SignUpMainController2::SignUpMainController2(QObject *parent)
    : SignUpTermsTable(editorPatterns(), parent)
{
    setTitle(Localizer::localizedString(u"Sign Up"_s));
    // This flag is shared state that outlives the table: nothing here turns it off again, while
    // SignUpSettingsController sets it to false when created.
    Settings::sharedInstance().setWizardMode(true);
}

void SignUpMainController2::buildRows()
{
    using namespace SignUpProfile;
    QList<TableItemPtr> profile{
        profileRow(Localizer::localizedString(u"Name"_s), kNameURL, isNameFilled()),
        profileRow(Localizer::localizedString(u"Email Address"_s), kEmailURL, isEmailFilled()),
        profileRow(Localizer::localizedString(u"Date of Birth"_s), kDateOfBirthURL,
                   isBirthdateFilled()),
    };
    const auto gender =
        profileRow(Localizer::localizedString(u"Gender"_s), kGenderURL, isGenderFilled());
    const auto location =
        profileRow(Localizer::localizedString(u"Location"_s), kZipcodeURL, isZipcodeFilled());
    // With a choice of countries the rows after the date of birth are gender, location and number;
    // without one they are location and gender.
    if (offersNumberCountryChoice()) {
        profile << gender << location
                << profileRow(Localizer::localizedString(u"Zarnik Phone Number"_s),
                              kNumberFromCountryURL, isNumberFromCountryFilled());
    } else {
        // The order the service's single-country sign-up has always shown.
        profile << location << gender;
    }

    setDataSource(SettingsDataSource::dataSourceWithItems(
        {profile, makeTermsRows(Localizer::localizedString(u"accept_terms"_s))},
        // Untitled sections: the empty and the one-blank titles draw no header text.
        {QString(), u" "_s}));
}

void SignUpMainController2::didSelectObject(const TableItemPtr &object,
                                            const IndexPath &atIndexPath)
{
    // The base class goes first: it compares the object with the current AGREE row, which
    // buildRows replaces.
    SignUpTermsTable::didSelectObject(object, atIndexPath);
    if (!isAgreeItem(object) && dynamic_cast<TableImageItem *>(object.get())) {
        // The editor it opened may already have changed the value.
        buildRows();
    }
}

// Stops at the first missing value, so the user sees one alert per attempt: name, then email, then
// number country. Gender is not looked at and may stay empty.
bool SignUpMainController2::validateInput()
{
    Settings &settings = Settings::sharedInstance();
    if (!SignUpProfile::isNameFilled()) {
        showOkAlert(Localizer::localizedString(u"Name Missing"_s),
                    Localizer::localizedString(u"Please Enter Name"_s));
        return false;
    }
    if (!SignUpProfile::isEmailFilled()) {
        showOkAlert(Localizer::localizedString(u"Email Missing"_s),
                    Localizer::localizedString(u"Please enter your email information"_s));
        return false;
    }
    // A missing birth date or zip code does not refuse the sign-up. The defaults are stored before
    // the country check, so they stay even if that check returns false, and both rows count as
    // filled from then on.
    if (!SignUpProfile::isBirthdateFilled())
        settings.setBirthdate(QString::fromLatin1(SignUpProfile::kDefaultBirthdate));
    if (!SignUpProfile::isZipcodeFilled())
        settings.setZipcode(QString::fromLatin1(SignUpProfile::kDefaultZipcode));
    // The threshold is the one by which buildRows adds the country row: an offer of "US" passes
    // without a chosen country, "US,GB" does not.
    if (!SignUpProfile::isNumberFromCountryFilled() &&
        SignUpProfile::offeredNumberCountryCodes().size() >= 2) {
        showOkAlert(Localizer::localizedString(u"Zarnik Number Missing"_s),
                    Localizer::format(Localizer::localizedString(
                                          u"Please select a country from where you wish to get a "
                                          u"local Zarnik number"_s),
                                      {settings.clientName()}));
        return false;
    }
    return true;
}

void SignUpMainController2::continueSignUp()
{
    if (!validateInput())
        return;
    // Set before the close is posted, so the acceptance is already stored when the screen goes.
    Settings::sharedInstance().setTAndCAccepted(true);
    closeScreen();
}
