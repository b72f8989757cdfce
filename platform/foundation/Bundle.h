#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The application bundle and its folders.
// - Resources: KOLVO_RESOURCES, else the resources folder of the source tree.
// - Documents (the database, archives, downloaded content): KOLVO_DOCUMENTS_DIR, else
//   "Documents" in the data folder. Two instances run side by side with two documents folders.
// - Data (user defaults, device identity): KOLVO_DATA_DIR, else the platform's application
//   data folder.
// Both folders are made when missing and kept owner-only (0700), like the files in them.
class Bundle
{
public:
    static QString resourcesPath();
    // The resource's full path, or a null text when it does not exist. `name` may hold
    // sub-folders ("themes/default/theme.plist") but never leaves the resources folder.
    static QString pathForResource(const QString &name);
    static QByteArray contentsOfResource(const QString &name, bool *ok = nullptr);

    static QString documentsDirectory();
    static QString dataDirectory();

    // Values of the bundle's Info.plist, read once.
    static QVariantMap infoDictionary();
    // Forgets the cached Info.plist, e.g. after KOLVO_RESOURCES changed (tests).
    static void resetForTesting();
    static QVariant objectForInfoDictionaryKey(const QString &key);
    // The schemes of CFBundleURLTypes.
    static QStringList urlSchemes();
};
