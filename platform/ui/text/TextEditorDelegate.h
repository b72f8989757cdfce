#pragma once

#include "TextRange.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <QString>

class TextEditor;

// What a growing text editor asks and tells its owner. Every operation is optional.
class TextEditorDelegate : public DelegateLifetime
{
public:
    // Asked before any user edit changes the text; false leaves the text as it was.
    virtual bool textEditorShouldChangeTextInRange(TextEditor *editor, const TextRange &range,
                                                   const QString &replacementText)
    {
        Q_UNUSED(editor)
        Q_UNUSED(range)
        Q_UNUSED(replacementText)
        return true;
    }
    // After a user edit was applied (owners that set the text in code update themselves).
    virtual void textEditorDidChange(TextEditor *editor) { Q_UNUSED(editor) }
    // The editor wants to grow (positive) or shrink by this many pixels; the owner makes room
    // and answers whether the editor may change its height.
    virtual bool textEditorShouldResizeBy(TextEditor *editor, int height)
    {
        Q_UNUSED(editor)
        Q_UNUSED(height)
        return true;
    }
    virtual void textEditorDidBeginEditing(TextEditor *editor) { Q_UNUSED(editor) }
    virtual void textEditorDidEndEditing(TextEditor *editor) { Q_UNUSED(editor) }
};
