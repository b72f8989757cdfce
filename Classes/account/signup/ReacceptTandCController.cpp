#include "ReacceptTandCController.h"

#include "SignUpProfile.h"
#include "SignUpSettingsController.h"

#include "Classes/account/settings/SettingsDataSource.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsUpdater.h"

#include "platform/foundation/Localizer.h"
#include "platform/ui/tables/TableTextItem.h"

using namespace Qt::StringLiterals;

QList<std::pair<QString, QString>> ReacceptTandCController::editorPatterns()
{
    // The same five editors as the profile table.
    return SignUpSettingsController::editorPatterns();
}

ReacceptTandCController::ReacceptTandCController(QObject *parent)
    : SignUpTermsTable(editorPatterns(), parent)
{
    setTitle(Localizer::localizedString(u"Terms and Conditions"_s));
}

void ReacceptTandCController::buildRows()
{
    using namespace SignUpProfile;
    m_profileItems = {
        TableTextItem::itemWithText(Localizer::localizedString(u"Name"_s),
                                    QString::fromLatin1(kNameURL)),
        TableTextItem::itemWithText(Localizer::localizedString(u"Email Address"_s),
                                    QString::fromLatin1(kEmailURL)),
        TableTextItem::itemWithText(Localizer::localizedString(u"Gender"_s),
                                    QString::fromLatin1(kGenderURL)),
        TableTextItem::itemWithText(Localizer::localizedString(u"Location"_s),
                                    QString::fromLatin1(kZipcodeURL)),
        // The birth date's row has no text until it is shown.
        TableTextItem::itemWithText(QString(), QString::fromLatin1(kDateOfBirthURL)),
    };

    setDataSource(SettingsDataSource::dataSourceWithItems(
        {makeTermsRows(Localizer::localizedString(u"reaccept_terms"_s))},
        {Localizer::localizedString(u"Our Terms of Use Have Changed!"_s)}));
}

void ReacceptTandCController::continueSignUp()
{
    Settings &settings = Settings::sharedInstance();
    settings.setTAndCAccepted(true);
    // Cleared only by an upload whose reply the service sent: a failed upload keeps it, and the
    // next upload carries the acceptance again.
    settings.setPendingTAndCReaccepted(true);
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
    closeScreen();
}
