#pragma once

#include "platform/ui/styles/StyleSheet.h"

#include <QImage>

// The application's style sheet: every colour, font, picture, text and shape style and button
// style that the screens share, by name. Values a theme may change are asked of the current
// theme (Themer) first and fall back to the built-in value; nothing is cached, so a theme change
// shows in every value asked for after it. Style chains are also found by selector
// ("sendCounter", "primaryButton:"), and the framework asks for navigationBarTintColor,
// linkTextColor, highlightedTextColor, font, tableErrorTextColor and "launcherButton:"; its
// subtitle rows take `font` for their text and its empty and error views tableErrorTextColor.
class GlobalStyleSheet : public StyleSheet
{
public:
    GlobalStyleSheet();

    // Makes a new sheet the framework's global one (at launch, before any screen exists).
    static void install();
    // The installed sheet when it is the application's, else one with the default values (as
    // before launch installs it, and under another global sheet in tests).
    static std::shared_ptr<const GlobalStyleSheet> current();

    // Themeable values.
    QColor navigationBarTintColor() const override;
    QImage navigationBarIcon() const;
    QImage headerControllerBackgroundImage() const;
    QColor dateItemTextColor() const;
    QColor headerTimestampColor() const;
    int bubbleTopCap() const;
    int outboundBubbleLeftCap() const;
    int inboundBubbleLeftCap() const;
    QImage outboundBubble() const;
    QImage inboundBubble() const;
    QColor composeToTextColor() const;
    QColor bubbleStyledTextColor() const;
    QImage headerRowBackground() const;
    QColor headerStyledTextColor() const;
    QColor headerTitleColor() const;

    // Fixed values.
    QColor darkBackgroundColor() const;
    QImage systemBubble() const;
    QColor systemStyledTextColor() const;
    QColor highlightedTextColor() const override;
    QColor linkTextColor() const override;
    QFont headerTitleFont() const;
    QFont font() const override;
    QColor tableErrorTextColor() const override;
    // The framework's subtitle rows write their text in the default font.
    QFont tableSubtitleTextFont() const override;
    QImage termsAndConditionsControllerBackgroundImage() const;
    QImage welcomeViewControllerBackgroundImage() const;
    QImage configureChatServiceControllerBackgroundImage() const;
    QImage contactUploaderBackgroundImage() const;

    // Text and shape styles.
    std::shared_ptr<Style> productDescription() const;
    std::shared_ptr<Style> productTitle() const;
    std::shared_ptr<Style> sendCounter() const;
    std::shared_ptr<Style> signatureCounter() const;
    std::shared_ptr<Style> signUpLinkTextColor2() const;
    std::shared_ptr<Style> signUpLinkTextColor() const;
    std::shared_ptr<Style> termsAcceptText() const;
    std::shared_ptr<Style> signatureTextEditorStyle() const;
    std::shared_ptr<Style> recipientsNotAvailableBarStyle() const;
    std::shared_ptr<Style> bubbleStatusText() const;
    std::shared_ptr<Style> matchingText() const;
    std::shared_ptr<Style> chatServiceContactImage() const;
    std::shared_ptr<Style> blueBox() const;

    // Button styles; null for a state they do not style.
    std::shared_ptr<Style> primaryButton(ControlState state) const;
    std::shared_ptr<Style> secondaryButton(ControlState state) const;
    std::shared_ptr<Style> signUpButton(ControlState state) const;
    std::shared_ptr<Style> miniButton(ControlState state) const;
    std::shared_ptr<Style> redToolbarButton(ControlState state) const;
    std::shared_ptr<Style> embossedButton(ControlState state) const;
    std::shared_ptr<Style> launcherButton(ControlState state) const override;

private:
    void registerStyles();
};
