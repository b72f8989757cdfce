/*
 * Loads one theme, a theme.plist dictionary with its folder path and URL, and turns its entries
 * into colours, integers and pictures on request. The setting's folder name passes through
 * loadCurrentTheme to readThemeProperties, which fills the path, the URL and the dictionary
 * together; the getters then read that state through stringValue, colorValue, integerValue and
 * imageValue. Those helpers convert anew on every call, so a getter called after refreshTheme
 * answers from the newly loaded theme. The getters take no lock, which is why they belong to the
 * main thread.
 */
#include "Themer.h"

#include "Classes/shell/settings/Settings.h"
#include "HiResImage.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/VariantInteger.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const QString kThemePlist = QStringLiteral("theme.plist");
const QString kEmoticons = QStringLiteral("emoticons");
constexpr qreal kBackgroundSide = 480;

// Guards the pointer to the shared instance, not the theme inside it; m_lock is for that.
std::mutex themerMutex;
std::unique_ptr<Themer> &sharedThemer()
{
    static std::unique_ptr<Themer> themer;
    return themer;
}

// The leading integer of a text: blanks, an optional sign, then digits; anything after them is
// ignored and a text without digits reads as 0. Values beyond int saturate.
int leadingColorInteger(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // 64 bits leave room for one step past int: the value is at most 2147483647 before a digit is
    // added, so ten times that plus 9 still fits. " -12px" gives -12.
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Tested after each digit, so a very long number stops early. "-2147483648" also leaves
        // here, and the saturated result is its exact value.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

// A theme.plist read as a dictionary, or nothing when the file is missing, malformed or holds
// another kind of root.
std::optional<QVariantMap> readThemeDictionary(const QString &plistPath)
{
    if (plistPath.isEmpty())
        return std::nullopt;
    const QVariant root = PropertyList::readFile(plistPath);
    if (root.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root.toMap();
}

QString encodedComponent(const QString &name)
{
    // Percent-encoding yields ASCII only, so Latin-1 loses nothing: "my theme" becomes
    // "my%20theme". Only URLs take this form; file paths keep the raw name.
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString bundleThemesPath()
{
    return QDir(Bundle::resourcesPath()).filePath(QStringLiteral("themes"));
}

// Lists the theme folders under `root` into `themes`.
void addThemesIn(const QString &root, QVariantMap &themes)
{
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // The same test as in readThemeProperties, so a listed folder name is not refused there
        // when it is chosen.
        if (!Themer::isPlainComponent(entry.fileName()))
            continue;
        const std::optional<QVariantMap> theme =
            readThemeDictionary(QDir(entry.absoluteFilePath()).filePath(kThemePlist));
        if (!theme)
            continue;
        const QVariant name = theme->value(QStringLiteral("displayName"));
        const QString displayName =
            name.typeId() == QMetaType::QString ? name.toString() : QString();
        // insert replaces an entry of the same folder name, so the root listed last decides the
        // display name.
        themes.insert(entry.fileName(), displayName.isEmpty() ? entry.fileName() : displayName);
    }
}

} // namespace

const QString Themer::kThemeChangedNotification = QStringLiteral("theme_changed_notification");
const QString Themer::kDefaultThemeName = QStringLiteral("default");

Themer &Themer::sharedInstance()
{
    // Held through the check and the construction, so two first callers get one instance. The
    // mutex is not recursive: nothing that the constructor runs may call sharedInstance.
    std::lock_guard guard(themerMutex);
    std::unique_ptr<Themer> &themer = sharedThemer();
    if (!themer)
        themer.reset(new Themer);
    return *themer;
}

void Themer::resetSharedInstanceForTesting()
{
    std::lock_guard guard(themerMutex);
    // References obtained from sharedInstance earlier dangle after this.
    sharedThemer().reset();
}

Themer::Themer()
{
    loadCurrentTheme();
}

void Themer::loadCurrentTheme()
{
    m_themeName = Settings::sharedInstance().theme();
    if (!readThemeProperties()) {
        m_themeName = kDefaultThemeName;
        // The result is not needed: if "default" cannot be read either, the dictionary stays empty
        // and the getters give their missing values. The setting itself keeps the name that
        // failed.
        readThemeProperties();
    }
}

bool Themer::isPlainComponent(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

QString Themer::downloadedThemesPath()
{
    return QDir(Bundle::documentsDirectory()).filePath(QStringLiteral("products/themes"));
}

bool Themer::readThemeProperties()
{
    // Dropped before the name is checked, so a refused name cannot leave the previous theme's
    // values in use.
    m_theme.reset();
    if (!isPlainComponent(m_themeName)) {
        qWarning() << "Themer: refused theme folder name" << m_themeName;
        return false;
    }
    const QString folder = QDir(downloadedThemesPath()).filePath(m_themeName);
    QString plist = QDir(folder).filePath(kThemePlist);
    m_themePath = folder;
    m_themeUrl =
        QStringLiteral("documents://products/themes/%1").arg(encodedComponent(m_themeName));
    // Existence decides, not readability: a downloaded theme.plist that is present but malformed
    // makes the read fail, without trying a built-in theme of the same name.
    if (!QFileInfo::exists(plist)) {
        const QString relative = QStringLiteral("themes/%1").arg(m_themeName);
        plist = Bundle::pathForResource(relative + QLatin1Char('/') + kThemePlist);
        m_themePath = QDir(Bundle::resourcesPath()).filePath(relative);
        m_themeUrl = QStringLiteral("bundle://themes/%1").arg(encodedComponent(m_themeName));
    }
    m_theme = readThemeDictionary(plist);
    return m_theme.has_value();
}

void Themer::refreshTheme()
{
    {
        std::lock_guard guard(m_lock);
        reset();
        loadCurrentTheme();
    }
    // Posted after the block has released m_lock, so an observer that calls refreshTheme in turn
    // does not block on a mutex its own thread holds.
    NotificationCenter::defaultCenter().postOnMainThread(kThemeChangedNotification, nullptr, {},
                                                         false);
}

// Takes no lock itself, because refreshTheme calls it with m_lock already held.
void Themer::reset()
{
    m_themeName.clear();
    m_themePath.clear();
    m_themeUrl.clear();
    m_theme.reset();
}

QVariantMap Themer::allThemes()
{
    QVariantMap themes;
    addThemesIn(downloadedThemesPath(), themes);
    addThemesIn(bundleThemesPath(), themes);
    return themes;
}

// Bounds of 320x460 at the origin give (-80, -10, 480, 480); 1024x768 gives (0, -128, 1024, 1024).
// Offsets are truncated to whole points, so a width of 321 starts at -79.
QRectF Themer::backgroundRectFromBounds(const QRectF &bounds)
{
    qreal x = bounds.x();
    qreal y = bounds.y();
    qreal w = bounds.width();
    qreal h = bounds.height();
    if (w < kBackgroundSide) {
        x = 0.0 - std::trunc((kBackgroundSide - w) / 2);
        w = kBackgroundSide;
    }
    if (h < kBackgroundSide) {
        y = 0.0 - std::trunc((kBackgroundSide - h) / 2);
        h = kBackgroundSide;
    }
    if (w > kBackgroundSide || h > kBackgroundSide) {
        const qreal side = std::max(w, h);
        x = 0.0 - std::trunc((side - w) / 2);
        y = 0.0 - std::trunc((side - h) / 2);
        w = h = side;
    }
    return QRectF(x, y, w, h);
}

QString Themer::emoticonUrl() const
{
    // With an empty path the lookup would be relative to the working directory, hence the first
    // test.
    if (!m_themePath.isEmpty() && QFileInfo::exists(QDir(m_themePath).filePath(kEmoticons)))
        return QStringLiteral("%1/%2/").arg(m_themeUrl, kEmoticons);
    return QStringLiteral("bundle://");
}

QColor Themer::parsedColor(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (text.isNull() || parts.size() < 3)
        return QColor();
    const auto component = [&parts](int index) {
        // "300, -5,12abc" gives (255, 0, 12). Parts after the third are ignored, and a part
        // without digits counts as 0, so ",," is a valid black, unlike "1,2", which is invalid.
        return std::clamp(leadingColorInteger(parts.at(index)), 0, 255);
    };
    return QColor(component(0), component(1), component(2));
}

QString Themer::stringValue(const QString &key) const
{
    if (!m_theme)
        return QString();
    const QVariant value = m_theme->value(key);
    // Other kinds are not converted: a number stored under a text key reads as missing.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QColor Themer::colorValue(const QString &key) const
{
    return parsedColor(stringValue(key));
}

int Themer::integerValue(const QString &key) const
{
    if (!m_theme)
        return 0;
    const QVariant value = m_theme->value(key);
    if (value.typeId() == QMetaType::QString)
        return leadingColorInteger(value.toString());
    if (value.typeId() == QMetaType::Double) {
        const double real = value.toDouble();
        // NaN would pass through the clamp, and converting it to int is undefined. Finite values
        // are truncated and clamped first: 12.9 gives 12.
        if (!std::isfinite(real))
            return 0;
        return int(std::clamp(std::trunc(real), double(std::numeric_limits<int>::min()),
                              double(std::numeric_limits<int>::max())));
    }
    // Settled before the general conversion below, so true gives 0 whatever that conversion makes
    // of booleans.
    if (value.typeId() == QMetaType::Bool)
        return 0;
    // The leading :: is needed because this method hides the free function of the same name.
    // Clamping happens in 64 bits, before narrowing: 3000000000 gives 2147483647.
    if (const std::optional<qint64> number = ::integerValue(value))
        return int(std::clamp<qint64>(*number, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
    return 0;
}

QImage Themer::imageValue(const QString &key) const
{
    const QString name = stringValue(key);
    if (name.isEmpty())
        return QImage();
    if (!isPlainComponent(name)) {
        qWarning() << "Themer: refused picture name" << name << "of theme" << m_themeName;
        return QImage();
    }
    // Both sides are compared in canonical form, so a symbolic link inside the theme cannot lead
    // to a picture elsewhere.
    const QString folder = QFileInfo(m_themePath).canonicalFilePath();
    if (folder.isEmpty())
        return QImage();
    const QString path = QDir(folder).filePath(name);
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // The added slash keeps a neighbour with a longer name out: "/t/blue2/a.png" starts with
    // "/t/blue" but not with "/t/blue/". A picture that does not exist resolves to an empty path
    // and is dropped without a warning.
    if (resolved.isEmpty() || !resolved.startsWith(folder + QLatin1Char('/'))) {
        if (!resolved.isEmpty())
            qWarning() << "Themer: refused picture outside its theme" << name;
        return QImage();
    }
    // The folder goes along because the "@2x" sibling is a different file, which may be a link of
    // its own and has not been checked here.
    return HiResImage::imageWithContentsOfResolutionIndependentFile(path, folder);
}

// Has no fallback to the folder name, unlike the list from allThemes.
QString Themer::displayName() const
{
    return stringValue(QStringLiteral("displayName"));
}

QImage Themer::backgroundImage() const
{
    return imageValue(QStringLiteral("backgroundImage"));
}

QColor Themer::navBarColor() const
{
    return colorValue(QStringLiteral("navBarColor"));
}

QImage Themer::navBarIcon() const
{
    return imageValue(QStringLiteral("navBarIcon"));
}

QImage Themer::headerRowImage() const
{
    return imageValue(QStringLiteral("headerRowImage"));
}

QColor Themer::headerFontColor() const
{
    return colorValue(QStringLiteral("headerFontColor"));
}

QColor Themer::headerTimestampColor() const
{
    return colorValue(QStringLiteral("headerTimestampColor"));
}

QString Themer::headerFontFamily() const
{
    return QString();
}

QColor Themer::bubbleFontColor() const
{
    return colorValue(QStringLiteral("bubbleFontColor"));
}

QColor Themer::bubbleTimestampColor() const
{
    return colorValue(QStringLiteral("bubbleTimestampColor"));
}

QString Themer::bubbleFontFamily() const
{
    return QString();
}

QImage Themer::inboundBubbleImage() const
{
    return imageValue(QStringLiteral("inboundBubbleImage"));
}

QImage Themer::outboundBubbleImage() const
{
    return imageValue(QStringLiteral("outboundBubbleImage"));
}

int Themer::inboundLeftCap() const
{
    return integerValue(QStringLiteral("inboundLeftCap"));
}

int Themer::outboundLeftCap() const
{
    return integerValue(QStringLiteral("outboundLeftCap"));
}

// A stored 0, a text such as "wide" and a missing key all give 0 here, so callers cannot tell them
// apart.
int Themer::topCap() const
{
    return integerValue(QStringLiteral("topCap"));
}

QColor Themer::composeToFontColor() const
{
    return colorValue(QStringLiteral("composeToFontColor"));
}
