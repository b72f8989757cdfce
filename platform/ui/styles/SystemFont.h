#pragma once

#include <QFont>
#include <QString>

// The system font: one sans family (DejaVu Sans, from fonts-dejavu-core) at a pixel size equal
// to the point size, unhinted, so text measures the same on every machine and at every screen
// density. Sizes are points of the 320-point-wide screen.
class SystemFont
{
public:
    static QString familyName();
    static QFont systemFont(qreal size);
    static QFont boldSystemFont(qreal size);
    static QFont italicSystemFont(qreal size);
    // Whether the family was found; without it Qt substitutes another sans font and heights
    // drift.
    static bool isAvailable();
};
