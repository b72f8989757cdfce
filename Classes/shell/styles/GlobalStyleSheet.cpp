#include "GlobalStyleSheet.h"

#include "HiResImage.h"
#include "Themer.h"

#include "platform/ui/styles/BoxStyle.h"
#include "platform/ui/styles/ImageStyle.h"
#include "platform/ui/styles/InsetStyle.h"
#include "platform/ui/styles/LinearGradientFillStyle.h"
#include "platform/ui/styles/PartStyle.h"
#include "platform/ui/styles/ShadowStyle.h"
#include "platform/ui/styles/ShapeStyle.h"
#include "platform/ui/styles/SolidBorderStyle.h"
#include "platform/ui/styles/SolidFillStyle.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/styles/TextStyle.h"

namespace {

// The platform's named colours.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGrey(128, 128, 128);
const QColor kCyan(0, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kOrange(229, 126, 0);
constexpr int kDefaultCap = 20;

QColor themedColor(const QColor &themed, const QColor &fallback)
{
    return themed.isValid() ? themed : fallback;
}

QImage themedImage(const QImage &themed, const QString &fallbackName)
{
    return themed.isNull() ? HiResImage::imageNamed(fallbackName) : themed;
}

int themedCap(int themed)
{
    return themed != 0 ? themed : kDefaultCap;
}

std::shared_ptr<TextStyle> text(const std::optional<QFont> &font,
                                const std::optional<QColor> &color,
                                std::optional<Qt::Alignment> alignment = {})
{
    return TextStyle::make(font, color, alignment);
}

std::shared_ptr<Style> embossed(const QColor &top, const QColor &bottom, const QColor &textColor)
{
    auto label = text(std::nullopt, textColor);
    label->setShadow(QColor::fromRgbF(1, 1, 1, 0.4f), QPointF(0, -1));
    return Style::chain({ShapeStyle::make(Shape::roundedRectangle(8)), InsetStyle::make(0, 0, 1, 0),
                         LinearGradientFillStyle::make(top, bottom),
                         SolidBorderStyle::make(QColor(161, 167, 178), 1),
                         BoxStyle::make(10, 12, 9, 12), label});
}

} // namespace

GlobalStyleSheet::GlobalStyleSheet()
{
    registerStyles();
}

std::shared_ptr<const GlobalStyleSheet> GlobalStyleSheet::current()
{
    if (auto sheet =
            std::dynamic_pointer_cast<const GlobalStyleSheet>(StyleSheet::globalStyleSheet()))
        return sheet;
    static const auto fallback = std::make_shared<const GlobalStyleSheet>();
    return fallback;
}

void GlobalStyleSheet::install()
{
    StyleSheet::setGlobalStyleSheet(std::make_shared<GlobalStyleSheet>());
}

void GlobalStyleSheet::registerStyles()
{
    const auto plain = [this](const QString &name,
                              std::shared_ptr<Style> (GlobalStyleSheet::*make)() const) {
        registerStyle(name, [this, make](ControlState) { return (this->*make)(); });
    };
    plain(QStringLiteral("productDescription"), &GlobalStyleSheet::productDescription);
    plain(QStringLiteral("productTitle"), &GlobalStyleSheet::productTitle);
    plain(QStringLiteral("sendCounter"), &GlobalStyleSheet::sendCounter);
    plain(QStringLiteral("signatureCounter"), &GlobalStyleSheet::signatureCounter);
    plain(QStringLiteral("signUpLinkTextColor2"), &GlobalStyleSheet::signUpLinkTextColor2);
    plain(QStringLiteral("signUpLinkTextColor"), &GlobalStyleSheet::signUpLinkTextColor);
    plain(QStringLiteral("termsAcceptText"), &GlobalStyleSheet::termsAcceptText);
    plain(QStringLiteral("signatureTextEditorStyle"), &GlobalStyleSheet::signatureTextEditorStyle);
    plain(QStringLiteral("recipientsNotAvailableBarStyle"),
          &GlobalStyleSheet::recipientsNotAvailableBarStyle);
    plain(QStringLiteral("bubbleStatusText"), &GlobalStyleSheet::bubbleStatusText);
    plain(QStringLiteral("matchingText"), &GlobalStyleSheet::matchingText);
    plain(QStringLiteral("chatServiceContactImage"), &GlobalStyleSheet::chatServiceContactImage);
    plain(QStringLiteral("blueBox"), &GlobalStyleSheet::blueBox);

    const auto button = [this](const QString &name,
                               std::shared_ptr<Style> (GlobalStyleSheet::*make)(ControlState)
                                   const) {
        registerStyle(name, [this, make](ControlState state) { return (this->*make)(state); });
    };
    button(QStringLiteral("primaryButton:"), &GlobalStyleSheet::primaryButton);
    button(QStringLiteral("secondaryButton:"), &GlobalStyleSheet::secondaryButton);
    button(QStringLiteral("signUpButton:"), &GlobalStyleSheet::signUpButton);
    button(QStringLiteral("miniButton:"), &GlobalStyleSheet::miniButton);
    button(QStringLiteral("redToolbarButton:"), &GlobalStyleSheet::redToolbarButton);
    button(QStringLiteral("embossedButton:"), &GlobalStyleSheet::embossedButton);
}

// Themeable values

QColor GlobalStyleSheet::navigationBarTintColor() const
{
    return themedColor(Themer::sharedInstance().navBarColor(), QColor(0, 64, 82));
}

QImage GlobalStyleSheet::navigationBarIcon() const
{
    return themedImage(Themer::sharedInstance().navBarIcon(), QStringLiteral("navbar-icon.png"));
}

QImage GlobalStyleSheet::headerControllerBackgroundImage() const
{
    return themedImage(Themer::sharedInstance().backgroundImage(),
                       QStringLiteral("gradientBackground.png"));
}

QColor GlobalStyleSheet::dateItemTextColor() const
{
    return themedColor(Themer::sharedInstance().bubbleTimestampColor(), QColor(139, 189, 209));
}

QColor GlobalStyleSheet::headerTimestampColor() const
{
    return themedColor(Themer::sharedInstance().headerTimestampColor(), QColor(36, 112, 216));
}

int GlobalStyleSheet::bubbleTopCap() const
{
    return themedCap(Themer::sharedInstance().topCap());
}

int GlobalStyleSheet::outboundBubbleLeftCap() const
{
    return themedCap(Themer::sharedInstance().outboundLeftCap());
}

int GlobalStyleSheet::inboundBubbleLeftCap() const
{
    return themedCap(Themer::sharedInstance().inboundLeftCap());
}

QImage GlobalStyleSheet::outboundBubble() const
{
    return themedImage(Themer::sharedInstance().outboundBubbleImage(),
                       QStringLiteral("outbound_bubble.png"));
}

QImage GlobalStyleSheet::inboundBubble() const
{
    return themedImage(Themer::sharedInstance().inboundBubbleImage(),
                       QStringLiteral("inbound_bubble.png"));
}

QColor GlobalStyleSheet::composeToTextColor() const
{
    return themedColor(Themer::sharedInstance().composeToFontColor(), kWhite);
}

QColor GlobalStyleSheet::bubbleStyledTextColor() const
{
    return themedColor(Themer::sharedInstance().bubbleFontColor(), kBlack);
}

QImage GlobalStyleSheet::headerRowBackground() const
{
    return themedImage(Themer::sharedInstance().headerRowImage(),
                       QStringLiteral("squareRowWhite.png"));
}

QColor GlobalStyleSheet::headerStyledTextColor() const
{
    return themedColor(Themer::sharedInstance().headerFontColor(), kBlack);
}

QColor GlobalStyleSheet::headerTitleColor() const
{
    return themedColor(Themer::sharedInstance().headerFontColor(), kBlack);
}

// Fixed values

QColor GlobalStyleSheet::darkBackgroundColor() const
{
    return QColor(64, 64, 64);
}

QImage GlobalStyleSheet::systemBubble() const
{
    return HiResImage::imageNamed(QStringLiteral("system_bubble.png"));
}

QColor GlobalStyleSheet::systemStyledTextColor() const
{
    return QColor(238, 238, 238);
}

QColor GlobalStyleSheet::highlightedTextColor() const
{
    return kWhite;
}

QColor GlobalStyleSheet::linkTextColor() const
{
    return kBlue;
}

QFont GlobalStyleSheet::headerTitleFont() const
{
    return SystemFont::boldSystemFont(14);
}

QFont GlobalStyleSheet::font() const
{
    return SystemFont::systemFont(14);
}

QColor GlobalStyleSheet::tableErrorTextColor() const
{
    return QColor(255, 116, 0);
}

QFont GlobalStyleSheet::tableSubtitleTextFont() const
{
    return font();
}

QImage GlobalStyleSheet::termsAndConditionsControllerBackgroundImage() const
{
    return HiResImage::imageNamed(QStringLiteral("gradientBackground.png"));
}

QImage GlobalStyleSheet::welcomeViewControllerBackgroundImage() const
{
    return HiResImage::imageNamed(QStringLiteral("gradientBackground.png"));
}

QImage GlobalStyleSheet::configureChatServiceControllerBackgroundImage() const
{
    return HiResImage::imageNamed(QStringLiteral("gradientBackground.png"));
}

QImage GlobalStyleSheet::contactUploaderBackgroundImage() const
{
    return HiResImage::imageNamed(QStringLiteral("gradientBackground.png"));
}

// Text and shape styles

std::shared_ptr<Style> GlobalStyleSheet::productDescription() const
{
    return text(SystemFont::systemFont(16), kWhite);
}

std::shared_ptr<Style> GlobalStyleSheet::productTitle() const
{
    return text(SystemFont::boldSystemFont(16), kWhite);
}

std::shared_ptr<Style> GlobalStyleSheet::sendCounter() const
{
    return text(SystemFont::italicSystemFont(11), kBlack, Qt::AlignCenter);
}

std::shared_ptr<Style> GlobalStyleSheet::signatureCounter() const
{
    return text(SystemFont::italicSystemFont(10), kGrey, Qt::AlignCenter);
}

std::shared_ptr<Style> GlobalStyleSheet::signUpLinkTextColor2() const
{
    return Style::chain({text(std::nullopt, kRed), text(SystemFont::systemFont(12), std::nullopt)});
}

std::shared_ptr<Style> GlobalStyleSheet::signUpLinkTextColor() const
{
    return Style::chain(
        {text(std::nullopt, kOrange), text(SystemFont::systemFont(12), std::nullopt)});
}

std::shared_ptr<Style> GlobalStyleSheet::termsAcceptText() const
{
    return Style::chain(
        {text(std::nullopt, kBlack), text(SystemFont::systemFont(12), std::nullopt)});
}

std::shared_ptr<Style> GlobalStyleSheet::signatureTextEditorStyle() const
{
    return Style::chain({ShapeStyle::make(Shape::roundedRectangle(10)),
                         SolidFillStyle::make(kWhite), SolidBorderStyle::make(kBlack, 1)});
}

std::shared_ptr<Style> GlobalStyleSheet::recipientsNotAvailableBarStyle() const
{
    return Style::chain({ShapeStyle::make(Shape::roundedRectangle(0, 0, 8, 8)),
                         LinearGradientFillStyle::make(QColor::fromRgb(145, 30, 30, 191),
                                                       QColor::fromRgb(30, 125, 243, 191))});
}

std::shared_ptr<Style> GlobalStyleSheet::bubbleStatusText() const
{
    return Style::chain({ShapeStyle::make(Shape::rectangle()), SolidFillStyle::make(kRed),
                         text(SystemFont::boldSystemFont(10), kWhite)});
}

std::shared_ptr<Style> GlobalStyleSheet::matchingText() const
{
    return Style::chain({ShapeStyle::make(Shape::rectangle()), SolidFillStyle::make(kYellow)});
}

std::shared_ptr<Style> GlobalStyleSheet::chatServiceContactImage() const
{
    return ImageStyle::make({}, {}, ImageStyle::ContentMode::Center, QSizeF(50, 50));
}

std::shared_ptr<Style> GlobalStyleSheet::blueBox() const
{
    return Style::chain({ShapeStyle::make(Shape::roundedRectangle(10)),
                         InsetStyle::make(0, -5, -4, -6),
                         ShadowStyle::make(kGrey, 2, QPointF(1, 1)), SolidFillStyle::make(kCyan),
                         SolidBorderStyle::make(kGrey, 1)});
}

// Button styles

std::shared_ptr<Style> GlobalStyleSheet::primaryButton(ControlState state) const
{
    return toolbarButtonForState(state, Shape::roundedRectangle(10), kOrange,
                                 SystemFont::systemFont(15));
}

std::shared_ptr<Style> GlobalStyleSheet::secondaryButton(ControlState state) const
{
    return toolbarButtonForState(state, Shape::roundedRectangle(10), QColor(125, 125, 125),
                                 SystemFont::systemFont(15));
}

std::shared_ptr<Style> GlobalStyleSheet::signUpButton(ControlState state) const
{
    return toolbarButtonForState(state, Shape::roundedRectangle(10), navigationBarTintColor(),
                                 SystemFont::systemFont(15));
}

std::shared_ptr<Style> GlobalStyleSheet::miniButton(ControlState state) const
{
    return toolbarButtonForState(state, Shape::roundedRectangle(7), kOrange,
                                 SystemFont::systemFont(12));
}

std::shared_ptr<Style> GlobalStyleSheet::redToolbarButton(ControlState state) const
{
    // The framework's own button font (bold 12), as its default toolbar button uses.
    return toolbarButtonForState(state, Shape::roundedRectangle(4.5), QColor(255, 30, 30),
                                 SystemFont::boldSystemFont(12));
}

std::shared_ptr<Style> GlobalStyleSheet::embossedButton(ControlState state) const
{
    switch (state) {
    case ControlState::Normal:
        return embossed(kWhite, QColor(216, 221, 231), QColor(64, 64, 64));
    case ControlState::Highlighted:
        return embossed(QColor(225, 225, 225), QColor(196, 201, 221), kWhite);
    case ControlState::Disabled:
    case ControlState::Selected:
        break;
    }
    return nullptr;
}

std::shared_ptr<Style> GlobalStyleSheet::launcherButton(ControlState state) const
{
    auto title = text(SystemFont::boldSystemFont(11), kBlack, Qt::AlignCenter);
    title->setMinimumFontSize(8);
    title->setShadow(QColor(), QPointF());
    return Style::chain(
        {PartStyle::make(QStringLiteral("image"),
                         styleWithSelector(QStringLiteral("launcherButtonImage:"), state)),
         title});
}
