#pragma once

#include <QMetaType>
#include <QString>

#include <memory>

class ArchiveCoder;

// An object that can be stored in a keyed archive (see KeyedArchive). The class stores its
// fields under keys of its own choosing in encodeWithCoder(); the factory it registers with
// KeyedArchive::registerClass() reads them back from an ArchiveCoder. The recorded class name is
// what the object answers here, so a subclass that answers its own name comes back as itself.
class Archivable
{
public:
    virtual ~Archivable() = default;

    virtual QString archiveClassName() const = 0;
    virtual void encodeWithCoder(ArchiveCoder &coder) const = 0;
};

// How an archived object travels inside a QVariant (in lists, dictionaries and variant fields):
// QVariant::fromValue(ArchivablePtr(object)).
using ArchivablePtr = std::shared_ptr<Archivable>;
Q_DECLARE_METATYPE(ArchivablePtr)
