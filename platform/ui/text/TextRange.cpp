/*
 * Reduces the step from one text to another to a single replaced range and its new text, trusting
 * the cursor first and falling back to the common start and end.
 */
#include "TextRange.h"

#include <algorithm>

TextRange TextRange::ofEdit(const QString &before, const QString &after, int cursorAfter,
                            QString *replacement)
{
    const int oldLength = int(before.size());
    const int newLength = int(after.size());
    // Prefer the reading where the replacement ends at the cursor: that is where typing, paste
    // and input-method text leave it.
    const int suffix = newLength - cursorAfter;
    if (cursorAfter >= 0 && suffix >= 0 && suffix <= oldLength &&
        QStringView(before).right(suffix) == QStringView(after).right(suffix)) {
        int prefix = 0;
        // The prefix may not run into the suffix. Going from "aa" to "aaa" with the cursor at 1
        // gives suffix 2 and prefix 0, an insertion at the front.
        const int maxPrefix = std::min(cursorAfter, oldLength - suffix);
        while (prefix < maxPrefix && before.at(prefix) == after.at(prefix))
            ++prefix;
        if (replacement)
            *replacement = after.mid(prefix, cursorAfter - prefix);
        return {prefix, oldLength - suffix - prefix};
    }
    // Example: "abcd" to "abXd" at cursor 0 gives prefix 2, tail 1, replacement "X".
    int prefix = 0;
    const int shorter = std::min(oldLength, newLength);
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    int tail = 0;
    while (tail < shorter - prefix &&
           before.at(oldLength - 1 - tail) == after.at(newLength - 1 - tail))
        ++tail;
    if (replacement)
        *replacement = after.mid(prefix, newLength - tail - prefix);
    return {prefix, oldLength - tail - prefix};
}
