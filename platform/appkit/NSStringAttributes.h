#pragma once

#include <string>

// The attributes text is drawn with: a font by its PostScript name ("Family"
// or "Family-Style") and size in points (one point is one pixel of the
// bitmap), a white level with its opacity, and the paragraph's alignment.
struct NSStringAttributes {
    enum class Alignment { Left, Center, Right };

    std::string fontName = "Helvetica";
    double fontSize = 12.0;
    double white = 0.0;
    double alpha = 1.0;
    Alignment alignment = Alignment::Left;
};
