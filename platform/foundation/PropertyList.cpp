#include "PropertyList.h"

#include <QFile>

QVariant PropertyList::read(const QByteArray &)
{
    return QVariant();
}

QVariant PropertyList::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? read(file.readAll()) : QVariant();
}

QByteArray PropertyList::writeXml(const QVariant &)
{
    return QByteArray();
}

bool PropertyList::writeFile(const QString &, const QVariant &)
{
    return false;
}
