#pragma once

#include "TextRange.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <QString>

class TextField;

// What a single-line field asks and tells its owner. Every operation is optional.
class TextFieldDelegate : public DelegateLifetime
{
public:
    virtual ~TextFieldDelegate() = default;

    virtual bool textFieldShouldBeginEditing(TextField *field)
    {
        Q_UNUSED(field)
        return true;
    }
    virtual void textFieldDidBeginEditing(TextField *field) { Q_UNUSED(field) }
    virtual void textFieldDidEndEditing(TextField *field) { Q_UNUSED(field) }
    // Asked before any edit (typing, deletion, paste, cut, input-method text, the clear button)
    // changes the text; answering false leaves the text as it was.
    virtual bool textFieldShouldChangeCharactersInRange(TextField *field, const TextRange &range,
                                                        const QString &replacementString)
    {
        Q_UNUSED(field)
        Q_UNUSED(range)
        Q_UNUSED(replacementString)
        return true;
    }
    // Asked when the clear button is pressed; false keeps the text.
    virtual bool textFieldShouldClear(TextField *field)
    {
        Q_UNUSED(field)
        return true;
    }
    virtual bool textFieldShouldReturn(TextField *field)
    {
        Q_UNUSED(field)
        return true;
    }
};
