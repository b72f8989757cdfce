/*
 * Reads and writes plain text on the system clipboard, which needs a running QGuiApplication.
 */
#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

QString Pasteboard::string()
{
    return QGuiApplication::clipboard()->text();
}

void Pasteboard::setString(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}
