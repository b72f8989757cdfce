#pragma once

#include <QDate>
#include <QString>

// The profile texts that "update_settings" and "log_data" carry, in the server's single-quoted
// notation. Every field goes through one escaping (backslash, then quote, then comma), so no
// stored value can close its quotes early and add keys of its own. Pure functions of the
// settings store; callable from any thread.
class UserDataText
{
public:
    enum class Form {
        SettingsUpload,           // the settings upload, normally
        SettingsUploadReaccepted, // the settings upload after the terms were accepted again
        Log,                      // the log upload, normally
        LogReaccepted,            // the log upload after the terms were accepted again
    };

    // The "user_data" text of `form` from the stored profile; `today` is the acceptance date of
    // the re-accepted forms.
    static QString userData(Form form, const QDate &today);
    // The "qz_data" text: the last error and the last action.
    static QString qzData();

    // One field of the notation.
    static QString escapeField(const QString &value);
    // The stored gender when it is one the server knows ("M", "F", "U"); otherwise empty.
    static QString sanitizedGender(const QString &gender);
    // A month/day/year date with one- or two-digit month and day, written "MM/dd/yyyy"; null when
    // the text (white space trimmed) is not such a date.
    static QString normalizedBirthdate(const QString &text);
};
