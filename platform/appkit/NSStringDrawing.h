#pragma once

#include "platform/appkit/NSStringAttributes.h"
#include "platform/coregraphics/CGGeometry.h"

#include <string>

// Measuring and drawing text in the current graphics context, laid out from
// the line-fragment origin: lines wrap at the given width and may be several.
class NSStringDrawing {
public:
    // The size the text takes within that size (its width bounds the lines).
    static CGRect boundingRectWithSize(const std::string& text, CGSize size, const NSStringAttributes& attributes);
    // Draws the text into the rectangle of the current context's coordinates;
    // nothing without a current context.
    static void drawInRect(const std::string& text, CGRect rect, const NSStringAttributes& attributes);
};
