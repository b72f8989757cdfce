#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

// The current theme: a folder holding "theme.plist" and the pictures it names, either downloaded
// (products/themes/{name} in the documents folder, which wins) or built in (themes/{name} among
// the bundle's resources). The folder named by the `theme` setting is loaded when the shared
// instance is made and again by refreshTheme; a theme that cannot be read gives way to "default".
//
// Folder and picture names come from downloaded content, so each must be one plain path
// component that stays inside its folder; anything else is refused. A theme.plist whose root is
// not a dictionary counts as unreadable, and a value of the wrong kind as missing.
//
// Main thread only, except that refreshTheme swaps the theme under the instance's lock.
class Themer
{
public:
    static const QString kThemeChangedNotification;
    static const QString kDefaultThemeName;

    static Themer &sharedInstance();
    // Drops the shared instance so that the next sharedInstance() loads afresh (tests).
    static void resetSharedInstanceForTesting();

    // Locates and reads the theme.plist of themeName(); answers whether a dictionary was read.
    bool readThemeProperties();
    // Reloads the theme of the `theme` setting (falling back to "default") and posts
    // "theme_changed_notification" on the main thread.
    void refreshTheme();
    // Forgets the name, the paths and the dictionary.
    void reset();

    // Folder name -> display name of every installed theme; built-in names replace downloaded
    // ones of the same folder. A theme without a display name is listed under its folder name.
    static QVariantMap allThemes();
    // The frame of a 480-point square theme background for a view of `bounds`.
    static QRectF backgroundRectFromBounds(const QRectF &bounds);
    // "{themeUrl}/emoticons/" when the theme has an "emoticons" entry, else "bundle://".
    QString emoticonUrl() const;
    // "r,g,b" into a colour; an invalid colour for fewer than three parts.
    static QColor parsedColor(const QString &text);

    QString themeName() const { return m_themeName; }
    void setThemeName(const QString &name) { m_themeName = name; }
    QString themePath() const { return m_themePath; }
    void setThemePath(const QString &path) { m_themePath = path; }
    QString themeUrl() const { return m_themeUrl; }
    void setThemeUrl(const QString &url) { m_themeUrl = url; }
    bool hasThemeDictionary() const { return m_theme.has_value(); }

    // One getter per theme.plist key: a null text, an invalid colour, a null image or 0 when the
    // theme gives nothing.
    QString displayName() const;
    QImage backgroundImage() const;
    QColor navBarColor() const;
    QImage navBarIcon() const;
    QImage headerRowImage() const;
    QColor headerFontColor() const;
    QColor headerTimestampColor() const;
    // Theme fonts are not supported: always a null text.
    QString headerFontFamily() const;
    QColor bubbleFontColor() const;
    QColor bubbleTimestampColor() const;
    QString bubbleFontFamily() const;
    QImage inboundBubbleImage() const;
    QImage outboundBubbleImage() const;
    int inboundLeftCap() const;
    int outboundLeftCap() const;
    int topCap() const;
    QColor composeToFontColor() const;

    // Whether `name` may name a file or folder inside another folder: one component, no
    // separators, not "." or "..", no leading dot, no NUL.
    static bool isPlainComponent(const QString &name);
    // The folder of downloaded themes.
    static QString downloadedThemesPath();

private:
    Themer();
    void loadCurrentTheme();
    QString stringValue(const QString &key) const;
    QColor colorValue(const QString &key) const;
    QImage imageValue(const QString &key) const;
    int integerValue(const QString &key) const;

    QString m_themeName;
    QString m_themePath;
    QString m_themeUrl;
    std::optional<QVariantMap> m_theme;
    std::mutex m_lock;
};
