#pragma once

// Styles and styled text, drawn with QPainter.
//
//   Style                  one element of a style chain; a chain draws outermost first, each
//                          element doing its part and handing the context on
//     ShapeStyle           rectangle, rounded rectangle (one or four radii), speech bubble
//     InsetStyle           edge insets (negative allowed) for the rest of the chain
//     BoxStyle             padding between the box and its content
//     ShadowStyle          blurred, offset shadow of the shape
//     InnerShadowStyle     blurred shadow inside the shape's edge
//     SolidFillStyle       one colour with alpha
//     LinearGradientFillStyle  two-stop vertical gradient
//     SolidBorderStyle     colour and width, inside the frame
//     TextStyle            font, colour, alignment, minimum size, shadow; draws the text
//     ImageStyle           URL, default image, content mode, size; draws the picture
//     PartStyle            a named sub-style a view draws itself ("image")
//   Shape, StyleContext    the outline and the drawing state a chain passes along
//   ControlState           normal, highlighted, disabled, selected
//   StyleSheet             named colours, fonts and chains; the installable global sheet and
//                          the framework's defaults (toolbar and launcher buttons)
//   SystemFont             the one sans family with fixed metrics
//   StyledView, StyledLabel, StyledButton, UnderlinedButton   widgets drawn by styles
//   StretchableImage       9-slice pictures with left and top caps
//   StyledTextParser       our XHTML subset into StyledTextNode lists, with a replaceable
//                          link-detection step
//   StyledText             nodes laid out to a width: height, drawing, link hit-testing
//   StyledTextLabel        a view showing styled text, reporting tapped links
//
// Main thread only, like every widget.

#include "BoxStyle.h"
#include "ImageStyle.h"
#include "InnerShadowStyle.h"
#include "InsetStyle.h"
#include "LinearGradientFillStyle.h"
#include "PartStyle.h"
#include "ShadowStyle.h"
#include "Shape.h"
#include "ShapeStyle.h"
#include "SolidBorderStyle.h"
#include "SolidFillStyle.h"
#include "StretchableImage.h"
#include "Style.h"
#include "StyleContext.h"
#include "StyleSheet.h"
#include "StyledButton.h"
#include "StyledLabel.h"
#include "StyledView.h"
#include "SystemFont.h"
#include "TextStyle.h"
#include "platform/ui/app/ControlState.h"
#include "platform/ui/controls/UnderlinedButton.h"
#include "platform/ui/text/StyledText.h"
#include "platform/ui/text/StyledTextLabel.h"
#include "platform/ui/text/StyledTextNode.h"
#include "platform/ui/text/StyledTextParser.h"
