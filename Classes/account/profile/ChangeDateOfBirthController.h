#pragma once

#include "ChangeProfileItemController.h"

#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/AlertViewDelegate.h"
#include "platform/ui/controls/DatePicker.h"

#include <QDate>
#include <QPointer>

// The birth-date editor ("tt://changeDateOfBirth"): date wheels over an empty grouped table and
// a save button. A person must be at least 13: a later date asks whether the person is 13 or
// older; Yes stores the default birth date, No explains the rule and keeps the screen. A valid
// save reports, uploads with an account, and in the sign-up wizard opens the gender editor.
// Main thread only.
class ChangeDateOfBirthController : public ChangeProfileItemController, public AlertViewDelegate
{
    Q_OBJECT

public:
    // What "birthdate" holds when the age question was answered Yes.
    static const QString kDefaultBirthDate;
    // The stored form of a birth date, and the one it is read in (one- or two-digit month and
    // day, so "1/1/1900" and "01/05/2001" both read).
    static const QString kStoredFormat;
    static const QString kReadFormat;
    static constexpr int kMinimumAge = 13;

    explicit ChangeDateOfBirthController(QObject *parent = nullptr);

    // The stored form of a day, and a stored text read back (an invalid date when it is none).
    static QString birthdateText(const QDate &day);
    static QDate birthdateFromText(const QString &text);
    // The day `years` years before `today` (the same month and day; a day the year lacks, 29
    // February, rolls over to 1 March as the calendar does).
    static QDate dateXYearsAgo(int years, const QDate &today = QDate::currentDate());
    // Whether the picked day is not later than `day`.
    bool checkBirthdate(const QDate &day) const;

    void saveDate();

    DatePicker *newAccountBirthdatePicker() const { return m_picker; }

    // The age question's answer: 1 is Yes.
    void alertViewDidDismissWithButtonIndex(AlertView *alertView, int buttonIndex) override;

protected:
    void loadView() override;
    // The wheels across the top, the save button under them.
    void layoutViews() override;
    int buttonPhoneY() const override { return 225; }
    int buttonTabletY() const override { return 225; }

private:
    // Stores the date and moves on (the wizard's next editor, or back).
    void storeAndContinue(const QString &stored, bool report);

    QPointer<DatePicker> m_picker;
    QPointer<AlertView> m_ageQuestion;
};
