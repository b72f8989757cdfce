#pragma once

#include <QChar>
#include <Qt>

// The keyboard options of a text input, kept as the phone names them and turned into Qt's input
// method hints and enter-key type, which the simulated keyboard and input methods read.
class TextInputTraits
{
public:
    enum class KeyboardType {
        Default,
        ASCIICapable,
        NumbersAndPunctuation,
        URL,
        NumberPad,
        PhonePad,
        NamePhonePad,
        EmailAddress
    };
    enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done };
    enum class AutocapitalizationType { None, Words, Sentences, AllCharacters };
    enum class AutocorrectionType { Default, No, Yes };

    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    AutocapitalizationType autocapitalizationType = AutocapitalizationType::Sentences;
    AutocorrectionType autocorrectionType = AutocorrectionType::Default;
    bool secureTextEntry = false;

    Qt::InputMethodHints inputMethodHints() const;
    // Whether the keyboard of this type can give the character: the number pad digits only, the
    // phone pad what a dial pad has and the marks people write a number with (space, "-", "()",
    // "."), the e-mail and URL keyboards no white space (neither an
    // address nor a link holds one). The other keyboards switch to letters and take anything.
    bool admitsCharacter(QChar c) const;
    Qt::EnterKeyType enterKeyType() const;
};
