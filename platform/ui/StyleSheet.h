#pragma once

#include "ControlState.h"
#include "Shape.h"
#include "Style.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// The framework's style sheet: colours, fonts and style chains by name. The application
// installs its own subclass as the global sheet before any screen exists; the framework's
// widgets ask the global sheet for the names below, so a subclass restyles them.
//
// Styles are found by selector: "matchingText" names a style without a state, "primaryButton:"
// (trailing colon) one that takes the control state; a sheet answers null for a name or state
// it does not style. Every request builds the chain afresh, so a subclass may answer values
// that change (a theme) without any cache to clear.
//
// The toolbar-button look derived from a tint (toolbarButtonForState):
//   normal       shape; vertical gradient from the tint lightened by 30 % to the tint; border
//                of the tint darkened by 40 %, width 1; padding 6 top/bottom, 12 left/right;
//                text in the font, white, centred, minimum size 8, shadow black at alpha 0.4
//                offset (0, -1)
//   highlighted  the same with the gradient from the tint darkened by 15 % to darkened by 40 %
//   selected     as highlighted
//   disabled     the normal look with the tint greyed (mixed half with RGB 150,150,150) and
//                the text white at alpha 0.6
class StyleSheet
{
public:
    using StyleFactory = std::function<std::shared_ptr<Style>(ControlState)>;

    StyleSheet();
    virtual ~StyleSheet() = default;

    // The installed sheet; a plain StyleSheet until one is installed.
    static std::shared_ptr<StyleSheet> globalStyleSheet();
    // Installs `sheet`; null puts the plain StyleSheet back.
    static void setGlobalStyleSheet(std::shared_ptr<StyleSheet> sheet);
    static void resetForTesting();

    // The style for `selector` in `state` (ignored for a selector without the colon), or null.
    std::shared_ptr<Style> styleWithSelector(const QString &selector,
                                             ControlState state = ControlState::Normal) const;
    bool hasStyleWithSelector(const QString &selector) const;

    virtual QColor navigationBarTintColor() const;
    virtual QColor linkTextColor() const;
    virtual QColor highlightedTextColor() const;
    virtual QFont font() const;
    virtual QColor tableErrorTextColor() const;
    virtual QColor groupedTableBackgroundColor() const;

    // The framework's default button of a toolbar: radius 4.5, the navigation-bar tint, bold 12.
    virtual std::shared_ptr<Style> toolbarButton(ControlState state) const;
    // A launcher icon with its title below: the "image" part holds launcherButtonImage.
    virtual std::shared_ptr<Style> launcherButton(ControlState state) const;
    // A launcher icon: rounded corners (radius 8), aspect-fit 57 x 57; darkened when
    // highlighted or selected, faded when disabled.
    virtual std::shared_ptr<Style> launcherButtonImage(ControlState state) const;

    // The tint-derived toolbar-button look described above.
    std::shared_ptr<Style> toolbarButtonForState(ControlState state, const Shape &shape,
                                                 const QColor &tintColor, const QFont &font) const;

protected:
    // Makes `selector` answer what `factory` builds; a later registration replaces an earlier
    // one, so a subclass can override a framework name.
    void registerStyle(const QString &selector, StyleFactory factory);

private:
    QHash<QString, StyleFactory> m_styles;
};
