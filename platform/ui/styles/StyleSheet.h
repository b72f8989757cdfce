#pragma once

#include "Shape.h"
#include "Style.h"
#include "platform/ui/app/ControlState.h"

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
    // The title and subtitle of a table's empty and error views.
    virtual QColor tableErrorTextColor() const;
    virtual QColor groupedTableBackgroundColor() const;

    // Tables and their cells. Fonts are the application font at a pixel size; cells ask when they
    // are made and each time they are given an item, so a screen that reloads its table after a
    // theme change shows the new values.
    virtual QFont tableFont() const;              // bold 17: a row's text
    virtual QFont tableSmallFont() const;         // 14: a plain row's detail, a message caption
    virtual QFont tableTitleFont() const;         // bold 15: message title, activity text, the
                                                  // caption beside a text field
    virtual QFont tableButtonFont() const;        // bold 15: button rows
    virtual QFont tableLongTextFont() const;      // 15: long text, the text of a caption row
    virtual QFont tableCaptionFont() const;       // bold 13: the caption column of a caption row
    virtual QFont tableSubtextFont() const;       // 13: a subtitle, a message's text
    virtual QFont tableTimestampFont() const;     // 13: a message's time
    virtual QFont tableSubtitleTextFont() const;  // tableFont: the text of a subtitle row
    virtual QFont tableHeaderFont() const;        // bold 17: section titles
    virtual QFont tableFooterFont() const;        // 14: footers of a plain table
    virtual QFont groupedTableFooterFont() const; // 15: footers of a grouped table
    virtual QFont tableStateTitleFont() const;    // bold 18: the empty, error and loading title
    virtual QFont tableStateSubtitleFont() const; // 14: their subtitle
    virtual QFont tableIndexFont() const;         // bold 12: the section index letters

    virtual QColor tableTextColor() const;              // black
    virtual QColor tableDetailTextColor() const;        // RGB 56,84,135: a plain row's detail
    virtual QColor tableCaptionColor() const;           // RGB 56,84,135: a caption row's caption
    virtual QColor tableSubtextColor() const;           // RGB 128,128,128: subtitle, message text
    virtual QColor tableTimestampColor() const;         // RGB 36,112,216
    virtual QColor tableActivityTextColor() const;      // RGB 99,109,125: activity rows, loading
    virtual QColor tableButtonTextColor() const;        // RGB 56,84,135
    virtual QColor tableStyledButtonTextColor() const;  // white
    virtual QColor tableBackgroundColor() const;        // white: behind a plain table's rows
    virtual QColor tableCellBackgroundColor() const;    // white
    virtual QColor tableSelectionColor() const;         // RGB 5,120,230
    virtual QColor tableGraySelectionColor() const;     // RGB 160,160,160
    virtual QColor tableSeparatorColor() const;         // RGB 224,224,224
    virtual QColor groupedTableSeparatorColor() const;  // RGB 171,171,171: also the group border
    virtual QColor tableAccessoryColor() const;         // RGB 128,128,128: disclosure indicator
    virtual QColor tableCheckmarkColor() const;         // RGB 50,79,133
    virtual QColor tableDetailButtonColor() const;      // RGB 36,112,216: detail-disclosure button
    virtual QColor deleteBadgeColor() const;            // RGB 214,32,32: edit mode's delete control
    virtual QColor deleteButtonColor() const;           // RGB 204,30,30: the Delete confirmation
    virtual QColor tableHeaderTextColor() const;        // white: plain section titles
    virtual QColor tableHeaderTopColor() const;         // RGB 144,159,171: their gradient's top
    virtual QColor tableHeaderBottomColor() const;      // RGB 184,193,201: and bottom
    virtual QColor groupedTableHeaderTextColor() const; // RGB 76,86,108
    virtual QColor tableStateBackgroundColor() const;   // white: behind empty, error, loading
    virtual QColor tableIndexTextColor() const;         // RGB 100,110,125
    virtual QColor tableIndexTouchColor() const;        // black at alpha 60/255, while touched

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
