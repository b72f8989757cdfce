/*
 * Answers the framework's default colours and fonts and builds its button style chains on request.
 * The constructor maps selector names to factories; styleWithSelector looks a name up and runs its
 * factory, which calls a virtual builder on this sheet. The builders derive shades from a tint
 * with the mixing helpers and link the elements with Style::chain. One process-wide slot holds the
 * installed sheet and is filled on first request; replacing it affects only what is asked for
 * afterwards.
 */
#include "StyleSheet.h"

#include "BoxStyle.h"
#include "ImageStyle.h"
#include "LinearGradientFillStyle.h"
#include "PartStyle.h"
#include "ShapeStyle.h"
#include "SolidBorderStyle.h"
#include "SolidFillStyle.h"
#include "SystemFont.h"
#include "TextStyle.h"

#include <QApplication>

namespace {

// Returns a reference so that callers replace the shared pointer itself. Being local to the
// function, it is constructed on first use and does not depend on the initialisation order of
// other statics.
std::shared_ptr<StyleSheet> &installedSheet()
{
    static std::shared_ptr<StyleSheet> sheet;
    return sheet;
}

// Interpolates every channel, alpha included, linearly: amount 0 gives a and 1 gives b, so amount
// must stay within 0 to 1. For 109 and 255 at 0.3 the result is 109 * 0.7 + 255 * 0.3, about 153.
QColor mixed(const QColor &a, const QColor &b, qreal amount)
{
    return QColor::fromRgbF(float(a.redF() * (1 - amount) + b.redF() * amount),
                            float(a.greenF() * (1 - amount) + b.greenF() * amount),
                            float(a.blueF() * (1 - amount) + b.blueF() * amount),
                            float(a.alphaF() * (1 - amount) + b.alphaF() * amount));
}

QColor lightened(const QColor &color, qreal amount)
{
    // White takes the colour's own alpha, so the mix changes the brightness but leaves the opacity
    // as it was.
    return mixed(color, QColor(255, 255, 255, color.alpha()), amount);
}

QColor darkened(const QColor &color, qreal amount)
{
    return mixed(color, QColor(0, 0, 0, color.alpha()), amount);
}

// Table text follows the application font's family; only the size and weight are the sheet's.
QFont tableFontOfSize(int pixelSize, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

StyleSheet::StyleSheet()
{
    // Capturing this defers the virtual call to the request, so once a subclass is constructed its
    // override of toolbarButton answers the same selector without registering again.
    registerStyle(QStringLiteral("toolbarButton:"),
                  [this](ControlState state) { return toolbarButton(state); });
    registerStyle(QStringLiteral("launcherButton:"),
                  [this](ControlState state) { return launcherButton(state); });
    registerStyle(QStringLiteral("launcherButtonImage:"),
                  [this](ControlState state) { return launcherButtonImage(state); });
}

std::shared_ptr<StyleSheet> StyleSheet::globalStyleSheet()
{
    std::shared_ptr<StyleSheet> &sheet = installedSheet();
    if (!sheet)
        sheet = std::make_shared<StyleSheet>();
    return sheet;
}

void StyleSheet::setGlobalStyleSheet(std::shared_ptr<StyleSheet> sheet)
{
    installedSheet() = std::move(sheet);
}

void StyleSheet::resetForTesting()
{
    installedSheet().reset();
}

void StyleSheet::registerStyle(const QString &selector, StyleFactory factory)
{
    m_styles.insert(selector, std::move(factory));
}

std::shared_ptr<Style> StyleSheet::styleWithSelector(const QString &selector,
                                                     ControlState state) const
{
    const auto found = m_styles.constFind(selector);
    if (found == m_styles.constEnd())
        return nullptr;
    // A selector without a trailing colon gets Normal whatever the caller passed. The factory
    // itself may also answer null, so callers need a null check even after hasStyleWithSelector
    // returned true.
    return (*found)(selector.endsWith(QLatin1Char(':')) ? state : ControlState::Normal);
}

bool StyleSheet::hasStyleWithSelector(const QString &selector) const
{
    return m_styles.contains(selector);
}

QColor StyleSheet::navigationBarTintColor() const
{
    return QColor(109, 132, 162);
}

QColor StyleSheet::linkTextColor() const
{
    return QColor(0, 0, 255);
}

QColor StyleSheet::highlightedTextColor() const
{
    return QColor(255, 255, 255);
}

QFont StyleSheet::font() const
{
    return SystemFont::systemFont(14);
}

QColor StyleSheet::tableErrorTextColor() const
{
    return QColor(99, 109, 125);
}

QColor StyleSheet::groupedTableBackgroundColor() const
{
    return QColor(197, 204, 212);
}

QFont StyleSheet::tableFont() const
{
    return tableFontOfSize(17, true);
}

QFont StyleSheet::tableSmallFont() const
{
    return tableFontOfSize(14, false);
}

QFont StyleSheet::tableTitleFont() const
{
    return tableFontOfSize(15, true);
}

QFont StyleSheet::tableButtonFont() const
{
    return tableFontOfSize(15, true);
}

QFont StyleSheet::tableLongTextFont() const
{
    return tableFontOfSize(15, false);
}

QFont StyleSheet::tableCaptionFont() const
{
    return tableFontOfSize(13, true);
}

QFont StyleSheet::tableSubtextFont() const
{
    return tableFontOfSize(13, false);
}

QFont StyleSheet::tableTimestampFont() const
{
    return tableFontOfSize(13, false);
}

QFont StyleSheet::tableSubtitleTextFont() const
{
    // Goes through the virtual tableFont, so a subclass that overrides only that one changes
    // subtitle rows too.
    return tableFont();
}

QFont StyleSheet::tableHeaderFont() const
{
    return tableFontOfSize(17, true);
}

QFont StyleSheet::tableFooterFont() const
{
    return tableFontOfSize(14, false);
}

QFont StyleSheet::groupedTableFooterFont() const
{
    return tableFontOfSize(15, false);
}

QFont StyleSheet::tableStateTitleFont() const
{
    return tableFontOfSize(18, true);
}

QFont StyleSheet::tableStateSubtitleFont() const
{
    return tableFontOfSize(14, false);
}

QFont StyleSheet::tableIndexFont() const
{
    return tableFontOfSize(12, true);
}

QColor StyleSheet::tableTextColor() const
{
    return QColor(0, 0, 0);
}

QColor StyleSheet::tableDetailTextColor() const
{
    return QColor(56, 84, 135);
}

QColor StyleSheet::tableCaptionColor() const
{
    return QColor(56, 84, 135);
}

QColor StyleSheet::tableSubtextColor() const
{
    return QColor(128, 128, 128);
}

QColor StyleSheet::tableTimestampColor() const
{
    return QColor(36, 112, 216);
}

QColor StyleSheet::tableActivityTextColor() const
{
    return QColor(99, 109, 125);
}

QColor StyleSheet::tableButtonTextColor() const
{
    return QColor(56, 84, 135);
}

QColor StyleSheet::tableStyledButtonTextColor() const
{
    return QColor(255, 255, 255);
}

QColor StyleSheet::tableBackgroundColor() const
{
    return QColor(255, 255, 255);
}

QColor StyleSheet::tableCellBackgroundColor() const
{
    return QColor(255, 255, 255);
}

QColor StyleSheet::tableSelectionColor() const
{
    return QColor(5, 120, 230);
}

QColor StyleSheet::tableGraySelectionColor() const
{
    return QColor(160, 160, 160);
}

QColor StyleSheet::tableSeparatorColor() const
{
    return QColor(224, 224, 224);
}

QColor StyleSheet::groupedTableSeparatorColor() const
{
    return QColor(171, 171, 171);
}

QColor StyleSheet::tableAccessoryColor() const
{
    return QColor(128, 128, 128);
}

QColor StyleSheet::tableCheckmarkColor() const
{
    return QColor(50, 79, 133);
}

QColor StyleSheet::tableDetailButtonColor() const
{
    return QColor(36, 112, 216);
}

QColor StyleSheet::deleteBadgeColor() const
{
    return QColor(214, 32, 32);
}

QColor StyleSheet::deleteButtonColor() const
{
    return QColor(204, 30, 30);
}

QColor StyleSheet::tableHeaderTextColor() const
{
    return QColor(255, 255, 255);
}

QColor StyleSheet::tableHeaderTopColor() const
{
    return QColor(144, 159, 171);
}

QColor StyleSheet::tableHeaderBottomColor() const
{
    return QColor(184, 193, 201);
}

QColor StyleSheet::groupedTableHeaderTextColor() const
{
    return QColor(76, 86, 108);
}

QColor StyleSheet::tableStateBackgroundColor() const
{
    return QColor(255, 255, 255);
}

QColor StyleSheet::tableIndexTextColor() const
{
    return QColor(100, 110, 125);
}

QColor StyleSheet::tableIndexTouchColor() const
{
    return QColor(0, 0, 0, 60);
}

std::shared_ptr<Style> StyleSheet::toolbarButton(ControlState state) const
{
    return toolbarButtonForState(state, Shape::roundedRectangle(4.5), navigationBarTintColor(),
                                 SystemFont::boldSystemFont(12));
}

std::shared_ptr<Style> StyleSheet::toolbarButtonForState(ControlState state, const Shape &shape,
                                                         const QColor &tintColor,
                                                         const QFont &font) const
{
    // An invalid QColor, such as a default-constructed one, falls back to the bar tint.
    QColor tint = tintColor.isValid() ? tintColor : navigationBarTintColor();
    // For the default tint (109, 132, 162) the gradient runs from about (153, 169, 190) down to
    // the tint itself.
    QColor top = lightened(tint, 0.3);
    QColor bottom = tint;
    QColor textColor = Qt::white;
    switch (state) {
    case ControlState::Highlighted:
    case ControlState::Selected:
        // tint itself stays unchanged here, so the border is the same as in the normal look; it
        // matches the bottom of this gradient, as both are the tint darkened by 0.4.
        top = darkened(tint, 0.15);
        bottom = darkened(tint, 0.4);
        break;
    case ControlState::Disabled:
        // Greying replaces tint before the colours below are derived from it, so the gradient and
        // the border both follow: the default becomes roughly (130, 141, 156). Reusing the tint's
        // alpha keeps a translucent tint equally translucent.
        tint = mixed(tint, QColor(150, 150, 150, tint.alpha()), 0.5);
        top = lightened(tint, 0.3);
        bottom = tint;
        textColor.setAlphaF(0.6f);
        break;
    case ControlState::Normal:
        break;
    }
    auto text = TextStyle::make(font, textColor, Qt::AlignCenter);
    text->setMinimumFontSize(8);
    // Qt's y axis points down, so an offset of -1 puts the shadow above the text.
    text->setShadow(QColor::fromRgbF(0, 0, 0, 0.4f), QPointF(0, -1));
    // Order decides the result: the shape has to be set before the gradient and border use it, and
    // the padding comes after them so that it insets only the text.
    return Style::chain({ShapeStyle::make(shape), LinearGradientFillStyle::make(top, bottom),
                         SolidBorderStyle::make(darkened(tint, 0.4), 1),
                         BoxStyle::make(6, 12, 6, 12), text});
}

std::shared_ptr<Style> StyleSheet::launcherButton(ControlState state) const
{
    auto text =
        TextStyle::make(SystemFont::boldSystemFont(11), QColor(80, 80, 80), Qt::AlignCenter);
    text->setMinimumFontSize(8);
    // Looking the icon up by selector rather than calling launcherButtonImage lets a subclass that
    // re-registers that name change the icon here as well.
    return Style::chain(
        {PartStyle::make(QStringLiteral("image"),
                         styleWithSelector(QStringLiteral("launcherButtonImage:"), state)),
         text});
}

std::shared_ptr<Style> StyleSheet::launcherButtonImage(ControlState state) const
{
    // Stays null in the normal state; Style::chain skips null entries, so no overlay element is
    // added.
    std::shared_ptr<Style> overlay;
    if (state == ControlState::Highlighted || state == ControlState::Selected)
        overlay = SolidFillStyle::make(QColor::fromRgbF(0, 0, 0, 0.4f));
    else if (state == ControlState::Disabled)
        overlay = SolidFillStyle::make(QColor::fromRgbF(1, 1, 1, 0.5f));
    // The overlay comes last to tint the icon, and it fills the rounded shape set at the head of
    // the chain, not the whole rectangle.
    return Style::chain(
        {ShapeStyle::make(Shape::roundedRectangle(8)),
         ImageStyle::make({}, {}, ImageStyle::ContentMode::ScaleAspectFit, QSizeF(57, 57)),
         overlay});
}
