/*
 * Edits the stored birth date with a picker and lets it through only when the age check passes.
 * saveDate() compares the picked day with the day 13 years ago: a pass goes straight to
 * storeAndContinue(), otherwise an alert asks and its answer arrives later in
 * alertViewDidDismissWithButtonIndex(). Both ways of saving meet in storeAndContinue(), which
 * writes the setting, uploads and moves on.
 */
#include "ChangeDateOfBirthController.h"

#include "ProfileEditorFlow.h"

#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/tables/SectionedDataSource.h"

using namespace Qt::StringLiterals;

const QString ChangeDateOfBirthController::kDefaultBirthDate = u"01/01/1900"_s;
const QString ChangeDateOfBirthController::kStoredFormat = u"MM/dd/yyyy"_s;
const QString ChangeDateOfBirthController::kReadFormat = u"M/d/yyyy"_s;

ChangeDateOfBirthController::ChangeDateOfBirthController(QObject *parent)
    : ChangeProfileItemController(parent)
{
    setTitle(Localizer::localizedString(u"Date of Birth"_s));
    setDataSource(SectionedDataSource::dataSourceWithItems({}, {}));
}

QString ChangeDateOfBirthController::birthdateText(const QDate &day)
{
    return day.toString(kStoredFormat);
}

QDate ChangeDateOfBirthController::birthdateFromText(const QString &text)
{
    return QDate::fromString(text.trimmed(), kReadFormat);
}

// For 13 years before 29 February 2024 this starts at 1 February 2011 and adds 28 days, giving 1
// March 2011. Building 29 February 2011 directly would give an invalid date.
QDate ChangeDateOfBirthController::dateXYearsAgo(int years, const QDate &today)
{
    // From the first of the month, so that a day the year lacks rolls over into the next month.
    return QDate(today.year() - years, today.month(), 1).addDays(today.day() - 1);
}

// With a limit of 10 May 2011, that day passes and 11 May 2011 does not. The answer is false while
// there is no picker, which is why saveDate() can read m_picker after a true one.
bool ChangeDateOfBirthController::checkBirthdate(const QDate &day) const
{
    // Whole days: a person whose 13th birthday is today is 13.
    return m_picker && m_picker->date().date() <= day;
}

void ChangeDateOfBirthController::loadView()
{
    ChangeProfileItemController::loadView();
    m_picker = new DatePicker(tableView());
    m_picker->setObjectName(u"newAccountBirthdatePicker"_s);
    QDate start = birthdateFromText(Settings::sharedInstance().birthdate());
    // An empty or unreadable setting starts the wheels at today, so saving without turning them
    // leads to the age question.
    if (!start.isValid())
        start = QDate::currentDate();
    // Midnight exists on every day in UTC, whereas a local zone can skip it when the clocks
    // change.
    m_picker->setDate(QDateTime(start, QTime(0, 0), Qt::UTC));
    m_picker->show();

    makeSaveButton(Settings::sharedInstance().wizardMode()
                       ? Localizer::localizedString(u"Next"_s)
                       : Localizer::localizedString(u"Save Date of Birth"_s),
                   [this] { saveDate(); });
    layoutViews();
}

void ChangeDateOfBirthController::layoutViews()
{
    if (!m_picker)
        return;
    // The wheels end at 216, leaving a gap of 9 above the button position of 225 given in the
    // header.
    m_picker->setGeometry(0, 0, tableView()->width(), 216);
    m_picker->raise();
    ChangeProfileItemController::layoutViews();
    if (saveButton())
        saveButton()->raise();
}

void ChangeDateOfBirthController::saveDate()
{
    if (checkBirthdate(dateXYearsAgo(kMinimumAge))) {
        storeAndContinue(birthdateText(m_picker->date().date()), true);
        return;
    }
    // A further press while the question is open must not stack a second alert; the pointer is
    // cleared once the answer arrives.
    if (m_ageQuestion)
        return;
    m_ageQuestion = new AlertView(
        Localizer::localizedString(u"Age Verification"_s),
        Localizer::localizedString(u"Zarnik requires users to be 13 years of age or older"_s), this,
        Localizer::localizedString(u"No"_s), {Localizer::localizedString(u"Yes"_s)});
    m_ageQuestion->show();
}

void ChangeDateOfBirthController::alertViewDidDismissWithButtonIndex(AlertView *alertView,
                                                                     int buttonIndex)
{
    Q_UNUSED(alertView)
    m_ageQuestion = nullptr;
    // Yes stores the default date instead of the picked one and records no "DOB" update.
    if (buttonIndex == 1) {
        storeAndContinue(kDefaultBirthDate, false);
        return;
    }
    auto *notInRange =
        new AlertView(Localizer::localizedString(u"Birthdate not in Range"_s),
                      Localizer::localizedFormat(u"You must be 13 years of age"_s,
                                                 {Settings::sharedInstance().clientName()}),
                      nullptr, u"Ok"_s);
    notInRange->show();
}

void ChangeDateOfBirthController::storeAndContinue(const QString &stored, bool report)
{
    // The upload call is handed no date, so the setting has to be written first.
    Settings::sharedInstance().setBirthdate(stored);
    if (report)
        ProfileEditorFlow::recordUpdate(u"DOB"_s);
    ProfileEditorFlow::uploadIfAccountExists();
    ProfileEditorFlow::continueAfterSave(this, ProfileEditorFlow::kGenderURL);
}
