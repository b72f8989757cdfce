/*
 * Shows the stored profile as a single-section table whose rows lead to their editors. Creation
 * maps the editors' addresses and destruction removes them, both from the same fixed list. Before
 * each appearance buildRows reads Settings again and picks, for name and email, a row with the
 * value beneath or a plain one when there is nothing to show.
 */
#include "SignUpSettingsController.h"

#include "SignUpProfile.h"

#include "Classes/account/settings/AppTableSubtitleItem.h"
#include "Classes/account/settings/SettingsDataSource.h"
#include "Classes/shell/settings/Settings.h"

#include "platform/foundation/Localizer.h"
#include "platform/ui/tables/TableTextItem.h"

using namespace Qt::StringLiterals;

namespace {

bool isBlankText(const QString &text)
{
    return text.trimmed().isEmpty();
}

TableItemPtr plainProfileRow(const QString &text, const char *url)
{
    return TableTextItem::itemWithText(text, QString::fromLatin1(url));
}

TableItemPtr subtitleProfileRow(const QString &text, const QString &subtitle, const char *url)
{
    return AppTableSubtitleItem::itemWithText(text, subtitle, QString::fromLatin1(url));
}

} // namespace

// The number-country address is left out: this table has no row for it.
QList<std::pair<QString, QString>> SignUpSettingsController::editorPatterns()
{
    using namespace SignUpProfile;
    return {
        {QString::fromLatin1(kEmailURL), u"ChangeEmailController"_s},
        {QString::fromLatin1(kDateOfBirthURL), u"ChangeDateOfBirthController"_s},
        {QString::fromLatin1(kGenderURL), u"ChangeGenderController"_s},
        {QString::fromLatin1(kNameURL), u"ChangeNameController"_s},
        {QString::fromLatin1(kZipcodeURL), u"ChangeZipcodeController"_s},
    };
}

SignUpSettingsController::SignUpSettingsController(QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent)
{
    // Rows name their editors by address, so the mapping must be in place before one can be
    // selected.
    SignUpProfile::mapEditors(this, editorPatterns());
    setTitle(Localizer::localizedString(u"Profile Info"_s));
    // Turns off the flag that SignUpMainController2 sets, which could otherwise still be on after
    // a sign-up.
    Settings::sharedInstance().setWizardMode(false);
    setVariableHeightRows(true);
}

SignUpSettingsController::~SignUpSettingsController()
{
    SignUpProfile::unmapEditors(this, editorPatterns());
}

bool SignUpSettingsController::persistView(QVariantMap &)
{
    return false;
}

void SignUpSettingsController::viewWillAppear(bool animated)
{
    buildRows();
    TableViewController::viewWillAppear(animated);
}

void SignUpSettingsController::buildRows()
{
    using namespace SignUpProfile;
    const Settings &settings = Settings::sharedInstance();
    QList<TableItemPtr> rows;

    const QString name = displayName();
    // The subtitle needs a non-empty first name: with only the last name "Lee" the row stays plain
    // although displayName gives "Lee". The blank test catches names made of spaces.
    if (!settings.firstName().isEmpty() && !isBlankText(name))
        rows << subtitleProfileRow(Localizer::localizedString(u"Name"_s), name, kNameURL);
    else
        rows << plainProfileRow(Localizer::localizedString(u"Name"_s), kNameURL);

    // A pending address wins over the stored one and has its own caption, so the user can tell
    // which of the two is shown.
    if (!isBlankText(settings.pendingEmail()))
        rows << subtitleProfileRow(Localizer::localizedString(u"Email Address (pending)"_s),
                                   settings.pendingEmail(), kEmailURL);
    else if (!isBlankText(settings.email()))
        rows << subtitleProfileRow(Localizer::localizedString(u"Email Address"_s), settings.email(),
                                   kEmailURL);
    else
        rows << plainProfileRow(Localizer::localizedString(u"Email Address"_s), kEmailURL);

    // These three rows carry a caption only, whether or not a value is stored.
    rows << plainProfileRow(Localizer::localizedString(u"Date of Birth"_s), kDateOfBirthURL)
         << plainProfileRow(Localizer::localizedString(u"Gender"_s), kGenderURL)
         << plainProfileRow(Localizer::localizedString(u"Location"_s), kZipcodeURL);

    setDataSource(SettingsDataSource::dataSourceWithItems({rows}, {QString()}));
}

void SignUpSettingsController::didSelectObject(const TableItemPtr &object,
                                               const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    // After a plain row is selected the rows are rebuilt at once; after a row with a value they
    // wait for viewWillAppear.
    if (!dynamic_cast<AppTableSubtitleItem *>(object.get()))
        buildRows();
}
