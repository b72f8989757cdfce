#pragma once

#include <QString>

// The general pasteboard: the system clipboard.
class Pasteboard
{
public:
    static QString string();
    static void setString(const QString &text);
};
