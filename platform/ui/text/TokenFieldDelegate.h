#pragma once

#include "TextFieldDelegate.h"

class TokenField;

// What a token field tells its owner besides the text-field questions. Every operation is
// optional.
class TokenFieldDelegate : public TextFieldDelegate
{
public:
    virtual void textFieldDidAddCellAtIndex(TokenField *field, int index)
    {
        Q_UNUSED(field)
        Q_UNUSED(index)
    }
    virtual void textFieldDidRemoveCellAtIndex(TokenField *field, int index)
    {
        Q_UNUSED(field)
        Q_UNUSED(index)
    }
    // The field changed its height as its tokens took more or fewer rows.
    virtual void textFieldDidResize(TokenField *field) { Q_UNUSED(field) }
};
