#pragma once

#include <QString>

// A span of text in UTF-16 units, as edits are reported to the delegates of text inputs.
struct TextRange
{
    int location = 0;
    int length = 0;

    int end() const { return location + length; }
    bool operator==(const TextRange &other) const = default;

    // The edit that turns `before` into `after`, with `cursorAfter` (the cursor once the edit is
    // applied) deciding where an ambiguous insertion goes ("aa" -> "aaa" at the front or the end).
    static TextRange ofEdit(const QString &before, const QString &after, int cursorAfter,
                            QString *replacement);
};
