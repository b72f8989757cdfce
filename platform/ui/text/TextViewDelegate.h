#pragma once

#include "TextRange.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <QString>

class TextView;

// What a multi-line text view asks and tells its owner. Every operation is optional.
class TextViewDelegate : public DelegateLifetime
{
public:
    // Asked before any user edit (typing, return, deletion, paste, cut, input-method text)
    // changes the text; answering false leaves the text as it was.
    virtual bool textViewShouldChangeTextInRange(TextView *textView, const TextRange &range,
                                                 const QString &replacementText)
    {
        Q_UNUSED(textView)
        Q_UNUSED(range)
        Q_UNUSED(replacementText)
        return true;
    }
    // After a user edit was applied (not after text set in code).
    virtual void textViewDidChange(TextView *textView) { Q_UNUSED(textView) }
    virtual void textViewDidBeginEditing(TextView *textView) { Q_UNUSED(textView) }
    virtual void textViewDidEndEditing(TextView *textView) { Q_UNUSED(textView) }
};
