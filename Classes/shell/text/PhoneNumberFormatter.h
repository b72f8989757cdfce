#pragma once

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

// Formats phone numbers as they are typed, by the patterns of a country. In a pattern "#" stands
// for one digit, "$" for all the rest of the number, a phone-pad character must be matched by
// the same character, and anything else (blank, "(", ")", "-") is inserted.
class PhoneNumberFormatter
{
public:
    PhoneNumberFormatter();

    // The number laid out by the first pattern of the country key (a lower-case ISO code) that
    // takes the whole number; the stripped number when none does; the number unchanged when the
    // key has no patterns.
    QString format(const QString &number, const QString &withLocale) const;
    // The characters of the text that can be typed on a phone pad.
    static QString strip(const QString &text);
    static bool canBeInputByPhonePad(QChar character);

private:
    static bool applyPattern(const QString &pattern, const QString &number, QString *result);

    QHash<QString, QStringList> m_patterns;
};
