#pragma once

#include "ShellFixture.h"

#include "Classes/shell/styles/Themer.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QDir>
#include <QFile>
#include <QImage>

// A bundle of the test's own (KOLVO_RESOURCES points at a temporary resources folder) beside the
// temporary documents folder, with helpers that write theme folders, plists and pictures into
// either. The device is the default phone (scale 2.0, system 4.3) and the shared Themer and the
// global style sheet start afresh.
class ThemeFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        QDir().mkpath(bundlePath());
        ASSERT_TRUE(PropertyList::writeFile(bundlePath() + u"/Info.plist"_s,
                                            QVariantMap{{u"Client name"_s, u"Kolvo"_s}}));
        qputenv("KOLVO_RESOURCES", bundlePath().toUtf8());
        Bundle::resetForTesting();
        Device::current().setFacts(Device::phoneFacts());
        Device::current().setOrientation(Device::Orientation::Portrait);
        Themer::resetSharedInstanceForTesting();
        StyleSheet::resetForTesting();
    }

    void TearDown() override
    {
        Themer::resetSharedInstanceForTesting();
        StyleSheet::resetForTesting();
        Device::current().setFacts(Device::phoneFacts());
        Device::current().setOrientation(Device::Orientation::Portrait);
        ShellFixture::TearDown();
    }

    QString bundlePath() const { return tempPath(u"Bundle"_s); }
    QString builtInThemePath(const QString &name) const
    {
        return QDir(bundlePath()).filePath(u"themes/"_s + name);
    }
    QString downloadedThemePath(const QString &name) const
    {
        return QDir(documentsPath()).filePath(u"products/themes/"_s + name);
    }

    // Writes `theme` as the folder's theme.plist (XML).
    static void writeThemePlist(const QString &folder, const QVariant &theme)
    {
        QDir().mkpath(folder);
        ASSERT_TRUE(PropertyList::writeFile(QDir(folder).filePath(u"theme.plist"_s), theme));
    }
    static void writeRawFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A one-colour picture of the given pixel size.
    static void writePicture(const QString &path, const QSize &size, const QColor &color)
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path, "PNG"));
    }
    static void setDeviceScaleAndVersion(qreal scale, const QString &version)
    {
        Device::Facts facts = Device::phoneFacts();
        facts.scale = scale;
        facts.systemVersion = version;
        Device::current().setFacts(facts);
    }
    static void selectTheme(const QString &name) { Settings::sharedInstance().setTheme(name); }
};
