/*
 * Translates the phone's keyboard options into Qt's terms. The three methods read the public
 * fields afresh at each call and store nothing, so whoever changes a field must pass the result
 * on, as TextField does in applyTraits. The hints only advise an input method, while
 * admitsCharacter gives a yes or no for a single typed character.
 */
#include "TextInputTraits.h"

#include <QString>

Qt::InputMethodHints TextInputTraits::inputMethodHints() const
{
    Qt::InputMethodHints hints;
    switch (keyboardType) {
    case KeyboardType::Default:
        break;
    case KeyboardType::ASCIICapable:
        hints |= Qt::ImhLatinOnly;
        break;
    case KeyboardType::NumbersAndPunctuation:
        hints |= Qt::ImhPreferNumbers;
        break;
    case KeyboardType::URL:
        hints |= Qt::ImhUrlCharactersOnly;
        break;
    case KeyboardType::NumberPad:
        hints |= Qt::ImhDigitsOnly;
        break;
    case KeyboardType::PhonePad:
        hints |= Qt::ImhDialableCharactersOnly;
        break;
    case KeyboardType::NamePhonePad:
        // Names and numbers both: a phone-number preference without excluding letters.
        hints |= Qt::ImhPreferNumbers;
        break;
    case KeyboardType::EmailAddress:
        hints |= Qt::ImhEmailCharactersOnly;
        break;
    }
    // Words and Sentences add no hint, which leaves the input method's own automatic capitals on.
    switch (autocapitalizationType) {
    case AutocapitalizationType::None:
        hints |= Qt::ImhNoAutoUppercase;
        break;
    case AutocapitalizationType::AllCharacters:
        hints |= Qt::ImhPreferUppercase;
        break;
    case AutocapitalizationType::Words:
    case AutocapitalizationType::Sentences:
        break;
    }
    if (autocorrectionType == AutocorrectionType::No)
        hints |= Qt::ImhNoPredictiveText;
    // Prediction is turned off for secure entry whatever the autocorrection type says. A secure
    // number pad thus gets digits only, hidden text, sensitive data and no prediction.
    if (secureTextEntry)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    return hints;
}

Qt::EnterKeyType TextInputTraits::enterKeyType() const
{
    // Qt has fewer enter keys than there are return key types, so several share one. Default
    // becomes the plain Return key; the value after the switch is for numbers outside the enum.
    switch (returnKeyType) {
    case ReturnKeyType::Default:
        return Qt::EnterKeyReturn;
    case ReturnKeyType::Go:
    case ReturnKeyType::Join:
    case ReturnKeyType::Route:
        return Qt::EnterKeyGo;
    case ReturnKeyType::Google:
    case ReturnKeyType::Search:
    case ReturnKeyType::Yahoo:
        return Qt::EnterKeySearch;
    case ReturnKeyType::Next:
        return Qt::EnterKeyNext;
    case ReturnKeyType::Send:
        return Qt::EnterKeySend;
    case ReturnKeyType::Done:
        return Qt::EnterKeyDone;
    }
    return Qt::EnterKeyDefault;
}

bool TextInputTraits::admitsCharacter(QChar c) const
{
    switch (keyboardType) {
    case KeyboardType::NumberPad:
        // Compares with ASCII digits because QChar::isDigit would also let in the digits of other
        // scripts.
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case KeyboardType::PhonePad:
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               QStringLiteral("+*#,; -().").contains(c);
    case KeyboardType::EmailAddress:
    case KeyboardType::URL:
        return !c.isSpace();
    case KeyboardType::Default:
    case KeyboardType::ASCIICapable:
    case KeyboardType::NumbersAndPunctuation:
    case KeyboardType::NamePhonePad:
        return true;
    }
    return true;
}
