/*
 * Lays out text with pango and either measures it or draws it into the current graphics context.
 * Both paths build the layout through the same helper, so font and wrapping follow the same rules.
 * Measuring works on a throwaway surface and ignores the height of the given size. Drawing clips
 * to the rectangle, so text that runs past its height is cut off.
 */
#include "platform/appkit/NSStringDrawing.h"

#include "platform/appkit/NSGraphicsContext.h"

#include <pango/pangocairo.h>

#include <memory>

namespace {

// Drops one reference, the one the creating call handed over.
struct GObjectRelease {
    void operator()(void* object) const { g_object_unref(object); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectRelease>;

// "Family-Style" names the family and a weight or slant; pango wants them apart.
PangoFontDescription* FontDescription(const NSStringAttributes& attributes)
{
    std::string family = attributes.fontName;
    std::string style;
    // The last dash splits: Helvetica-BoldOblique becomes family Helvetica and style BoldOblique,
    // which sets both weight and slant below. The suffix leaves the family name even when no known
    // style word is found in it.
    const size_t dash = family.rfind('-');
    if (dash != std::string::npos) {
        style = family.substr(dash + 1);
        family.resize(dash);
    }
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family.c_str());
    if (style.find("Bold") != std::string::npos)
        pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
    if (style.find("Oblique") != std::string::npos || style.find("Italic") != std::string::npos)
        pango_font_description_set_style(description, PANGO_STYLE_OBLIQUE);
    // Absolute: a point is a pixel here, whatever resolution cairo assumes.
    pango_font_description_set_absolute_size(description, attributes.fontSize * PANGO_SCALE);
    // The caller owns the description and must free it.
    return description;
}

LayoutPtr MakeLayout(cairo_t* cairo, const std::string& text, double width, const NSStringAttributes& attributes)
{
    LayoutPtr layout(pango_cairo_create_layout(cairo));
    PangoFontDescription* description = FontDescription(attributes);
    pango_layout_set_font_description(layout.get(), description);
    // The layout has its own copy by now.
    pango_font_description_free(description);
    pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    // Lines break between words, and inside a word only when it is too long for a line by itself.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    // pango counts in units of 1/1024, its PANGO_SCALE, so a width of 100 becomes 102400. With no
    // width set, lines end only at the text's own breaks.
    if (width > 0)
        pango_layout_set_width(layout.get(), int(width * PANGO_SCALE));
    switch (attributes.alignment) {
    case NSStringAttributes::Alignment::Left: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT); break;
    case NSStringAttributes::Alignment::Center: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER); break;
    case NSStringAttributes::Alignment::Right: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT); break;
    }
    return layout;
}

// The ink-free logical extent of the laid-out lines, from the layout's origin.
CGRect LogicalRect(PangoLayout* layout)
{
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return CGRectMake(logical.x, logical.y, logical.width, logical.height);
}

} // namespace

CGRect NSStringDrawing::boundingRectWithSize(const std::string& text, CGSize size, const NSStringAttributes& attributes)
{
    // Measuring needs no destination: a one-pixel surface carries the font options.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cairo = cairo_create(surface);
    CGRect bounds{};
    {
        // The inner block releases the layout before the cairo context it was made from.
        LayoutPtr layout = MakeLayout(cairo, text, size.width, attributes);
        const CGRect logical = LogicalRect(layout.get());
        bounds = CGRectMake(0, 0, logical.size.width, logical.size.height);
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return bounds;
}

void NSStringDrawing::drawInRect(const std::string& text, CGRect rect, const NSStringAttributes& attributes)
{
    const NSGraphicsContextPtr context = NSGraphicsContext::currentContext();
    if (!context)
        return;
    cairo_t* cairo = CGContextGetCairo(context->CGContext());
    const CGRect target = context->bitmapRect(rect);
    // The cairo context is shared with other drawing, so the clip and the colour set below must
    // not outlast this call.
    cairo_save(cairo);
    cairo_rectangle(cairo, target.origin.x, target.origin.y, target.size.width, target.size.height);
    cairo_clip(cairo);
    LayoutPtr layout = MakeLayout(cairo, text, rect.size.width, attributes);
    // The lines' logical extent starts where the rectangle does.
    const CGRect logical = LogicalRect(layout.get());
    cairo_move_to(cairo, target.origin.x - logical.origin.x, target.origin.y - logical.origin.y);
    // One white level for red, green and blue gives a grey: 0 is black, 1 is white.
    cairo_set_source_rgba(cairo, attributes.white, attributes.white, attributes.white, attributes.alpha);
    pango_cairo_show_layout(cairo, layout.get());
    cairo_restore(cairo);
}
