// The fixed BT.601 kernels: 4:2:2 planar to 32-bit RGB, planar YUV to RGB
// 5-6-5, packed 4:2:2 to 32-bit RGB and RGB 5-6-5.
#include <gtest/gtest.h>

#include <vector>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace {

using KernelLevelTable::Kernel;
using KernelLevelTable::MakeTraits;
using KernelLevelTable::RunKernel;

using KernelLevelTable::kNoPadding;
// The alpha level is a 16-bit value in the upper flag bits, and the pixels expected below carry
// its high byte: 0xFF00 gives an alpha of 255 although its low byte is 0.
constexpr uint32_t kAlphaFF00 = 0xFF00u << kImageFlagAlphaShift;

// A row holds the name, the function, the source and destination formats, whether width and height
// are halved, and the expected status. Convert sizes the destination from the two flags, so they
// must agree with what the kernel writes. Halving the width alone changes the pixel shape, hence
// the different status of the HalfWidth row.
const Kernel kKernels[] = {
    {"VU_422Planar_ARGB", &VU_422Planar_ARGB, k422Planar, kARGB, false, false, kQVStatusDone},
    {"VU_422Planar_BGRA", &VU_422Planar_BGRA, k422Planar, kBGRA, false, false, kQVStatusDone},
    {"VU_422Planar_RGBA", &VU_422Planar_RGBA, k422Planar, kRGBA, false, false, kQVStatusDone},
    {"VU_422Planar_ARGB_Deint", &VU_422Planar_ARGB_Deint, k422Planar, kARGB, false, false, kQVStatusDone},
    {"VU_422Planar_BGRA_Deint", &VU_422Planar_BGRA_Deint, k422Planar, kBGRA, false, false, kQVStatusDone},
    {"VU_422Planar_RGBA_Deint", &VU_422Planar_RGBA_Deint, k422Planar, kRGBA, false, false, kQVStatusDone},
    {"VU_420Planar_RGB565", &VU_420Planar_RGB565, k420Planar, kRGB565, false, false, kQVStatusDone},
    {"VU_420Planar_RGB565_Deint", &VU_420Planar_RGB565_Deint, k420Planar, kRGB565, false, false, kQVStatusDone},
    {"VU_420Planar_RGB565_OneFourth", &VU_420Planar_RGB565_OneFourth, k420Planar, kRGB565, true, true,
     kQVStatusDone},
    {"VU_420Planar_RGB565_HalfWidth", &VU_420Planar_RGB565_HalfWidth, k420Planar, kRGB565, true, false,
     kQVStatusDoneAspectHalved},
    {"VU_422Planar_RGB565", &VU_422Planar_RGB565, k422Planar, kRGB565, false, false, kQVStatusDone},
    {"VU_422Planar_RGB565_Deint", &VU_422Planar_RGB565_Deint, k422Planar, kRGB565, false, false, kQVStatusDone},
    {"VU_422Planar_RGB565_OneFourth", &VU_422Planar_RGB565_OneFourth, k422Planar, kRGB565, true, true,
     kQVStatusDone},
    {"VU_422YUYV_ARGB", &VU_422YUYV_ARGB, k422YUYV, kARGB, false, false, kQVStatusDone},
    {"VU_422YUYV_BGRA", &VU_422YUYV_BGRA, k422YUYV, kBGRA, false, false, kQVStatusDone},
    {"VU_422YUYV_RGBA", &VU_422YUYV_RGBA, k422YUYV, kRGBA, false, false, kQVStatusDone},
    {"VU_422UYVY_ARGB", &VU_422UYVY_ARGB, k422UYVY, kARGB, false, false, kQVStatusDone},
    {"VU_422UYVY_BGRA", &VU_422UYVY_BGRA, k422UYVY, kBGRA, false, false, kQVStatusDone},
    {"VU_422UYVY_RGBA", &VU_422UYVY_RGBA, k422UYVY, kRGBA, false, false, kQVStatusDone},
    {"VU_422UYVY_RGB565", &VU_422UYVY_RGB565, k422UYVY, kRGB565, false, false, kQVStatusDone},
    {"VU_422UYVY_ARGB_Deint", &VU_422UYVY_ARGB_Deint, k422UYVY, kARGB, false, false, kQVStatusDone},
    {"VU_422UYVY_BGRA_Deint", &VU_422UYVY_BGRA_Deint, k422UYVY, kBGRA, false, false, kQVStatusDone},
    {"VU_422UYVY_RGBA_Deint", &VU_422UYVY_RGBA_Deint, k422UYVY, kRGBA, false, false, kQVStatusDone},
    {"VU_422UYVY_RGB565_Deint", &VU_422UYVY_RGB565_Deint, k422UYVY, kRGB565, false, false, kQVStatusDone},
};

// Indices into kKernels, in exactly the order of its rows. Nothing ties the two together, so a row
// inserted or moved there must be inserted or moved here too: k420To565HalfWidth is 9 and has to
// name the tenth row. After a slip the tests would run a different kernel than the one they name.
enum { k422ARGB, k422BGRA, k422RGBA, k422ARGBDeint, k422BGRADeint, k422RGBADeint, k420To565, k420To565Deint,
       k420To565OneFourth, k420To565HalfWidth, k422To565, k422To565Deint, k422To565OneFourth, kYUYVARGB, kYUYVBGRA,
       kYUYVRGBA, kUYVYARGB, kUYVYBGRA, kUYVYRGBA, kUYVY565, kUYVYARGBDeint, kUYVYBGRADeint, kUYVYRGBADeint,
       kUYVY565Deint };

// Agreement with the reference says nothing about the colours being right; the tests below pin
// those with fixed numbers.
TEST(FixedRGBKernels, EveryVariantEqualsTheReference)
{
    KernelLevelTable::CheckEveryVariant(kKernels);
}

// One source pixel before subsampling. The functions passed to MakeSource return it for a picture
// position.
struct YUV {
    uint8_t y, u, v;
};

// A source of the kernel's format whose pixel (x, y) is sample(x, y); for
// subsampled chroma the pixel at the sample's left and top position counts.
template <class Sample>
std::unique_ptr<CGuardPagedImage> MakeSource(int32_t format, int32_t width, int32_t height, Sample sample,
                                             uint32_t flags = kAlphaFF00)
{
    CImageTraits traits = MakeTraits(format, width, height, kNoPadding);
    traits.mFlags = flags;
    auto image = std::make_unique<CGuardPagedImage>(traits);
    const CImageBufferSpec& spec = image->GetSpec();
    // Runs to the width rounded up to even, so that the last pair of a packed row is filled
    // completely. At width 5 the sample function is also called for x = 5, one column outside the
    // picture.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < (width + 1) / 2 * 2; ++x) {
            const YUV s = sample(x, y);
            if (format == k422YUYV || format == k422UYVY) {
                // Two pixels share one 4-byte group: pixels 4 and 5 both land in the group at byte
                // 8.
                uint8_t* e = spec.mPlanes[0] + y * spec.GetPlaneRowBytes(0) + 4 * (x / 2);
                const bool yuyv = format == k422YUYV;
                // Luma takes bytes 0 and 2 of the group in YUYV order, and bytes 1 and 3 in UYVY
                // order.
                e[yuyv ? 2 * (x & 1) : 2 * (x & 1) + 1] = s.y;
                // The pair has a single U and V, taken from its even pixel; the chroma returned
                // for the odd pixel is dropped.
                if ((x & 1) == 0) {
                    e[yuyv ? 1 : 0] = s.u;
                    e[yuyv ? 3 : 2] = s.v;
                }
                continue;
            }
            // In a planar source the extra column of an odd width has no luma sample. Chroma needs
            // no such check, because it is written at even columns, which lie inside the picture.
            if (x < width)
                spec.mPlanes[0][y * spec.GetPlaneRowBytes(0) + x] = s.y;
            const int cx = x >> GetHorizontalShift(format, 1);
            const int cy = y >> GetVerticalShift(format, 1);
            // At 4:2:0 odd rows are skipped as well, otherwise row 1 would overwrite the chroma
            // that row 0 stored in the same chroma row. At 4:2:2 odd rows have chroma of their own
            // and must be written.
            if ((x & 1) == 0 && (format != k420Planar || (y & 1) == 0)) {
                spec.mPlanes[1][cy * spec.GetPlaneRowBytes(1) + cx] = s.u;
                spec.mPlanes[2][cy * spec.GetPlaneRowBytes(2) + cx] = s.v;
            }
        }
    return image;
}

// Runs one kernel into a new, unpadded destination of the size its halving flags call for. The
// caller owns the result.
std::unique_ptr<CGuardPagedImage> Convert(const Kernel& kernel, const CGuardPagedImage& source, int32_t status)
{
    const CImageBufferSpec& s = source.GetSpec();
    // Halved sizes round up, so an odd source still gets a destination column or row for its
    // unpaired last one.
    const int32_t width = kernel.halfWidth ? (s.mWidth + 1) / 2 : s.mWidth;
    const int32_t height = kernel.halfHeight ? (s.mHeight + 1) / 2 : s.mHeight;
    auto destination = std::make_unique<CGuardPagedImage>(MakeTraits(kernel.destinationFormat, width, height, kNoPadding));
    // An EXPECT rather than an ASSERT, since a fatal assertion can't be used in a function that
    // returns a value. After a wrong status the destination is still returned, and the pixel
    // checks of the caller run on it.
    EXPECT_EQ(RunKernel(kernel, s, destination->GetSpec()), status) << kernel.name;
    return destination;
}

// Returns a copy of the pixel's bytes in memory order, 4 for 32-bit RGB and 2 for 5-6-5. Because
// it is a copy, tests may call this on the temporary image that Convert returns.
std::vector<uint8_t> Pixel(const CGuardPagedImage& image, int x, int y)
{
    const CImageBufferSpec& spec = image.GetSpec();
    const int bytes = GetBytesPerElement(spec.mFormat.mPixelFormat, 0);
    const uint8_t* p = spec.mPlanes[0] + y * spec.GetPlaneRowBytes(0) + bytes * x;
    return std::vector<uint8_t>(p, p + bytes);
}

// Joins the two bytes of a 5-6-5 pixel low byte first, whatever the byte order of the machine. Red
// is in the top 5 bits, green in the middle 6, blue in the low 5.
uint16_t Word(const CGuardPagedImage& image, int x, int y)
{
    const std::vector<uint8_t> p = Pixel(image, x, y);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

using Bytes = std::vector<uint8_t>;

// 4:2:2 planar to 32-bit: channels are 2 (S >> 6), so green of (145, 54, 34)
// is 254 where the 4:2:0 kernels give 255; saturation still reaches 255.
TEST(FixedRGBKernels, Planar422ToRGB32Values)
{
    struct Case {
        YUV in;
        Bytes bgra;
    };
    const Case cases[] = {{{145, 54, 34}, {0, 254, 0, 255}},   {{235, 128, 128}, {254, 254, 254, 255}},
                          {{255, 128, 128}, {255, 255, 255, 255}}, {{81, 90, 240}, {0, 0, 254, 255}},
                          {{16, 128, 128}, {0, 0, 0, 255}},    {{126, 128, 128}, {126, 128, 126, 255}}};
    for (const Case& c : cases) {
        auto source = MakeSource(k422Planar, 20, 3, [&](int, int) { return c.in; }, 0xFFFFu << kImageFlagAlphaShift);
        auto destination = Convert(kKernels[k422BGRA], *source, kQVStatusDone);
        // The last pixel is checked, so the 4 columns left after 16 and the odd last row must have
        // been converted.
        EXPECT_EQ(Pixel(*destination, 19, 2), c.bgra) << int(c.in.y) << "," << int(c.in.u) << "," << int(c.in.v);
    }
    auto source = MakeSource(k422Planar, 16, 1, [](int, int) { return YUV{81, 90, 240}; });
    EXPECT_EQ(Pixel(*Convert(kKernels[k422ARGB], *source, kQVStatusDone), 3, 0), (Bytes{255, 254, 0, 0}));
    EXPECT_EQ(Pixel(*Convert(kKernels[k422RGBA], *source, kQVStatusDone), 3, 0), (Bytes{254, 0, 0, 255}));
}

// The 4:2:2 line blend takes each row's own chroma row and writes the blend
// to both rows of the pair; an odd last row is blended with itself.
TEST(FixedRGBKernels, Planar422DeinterlaceBlendsRowPairs)
{
    struct Case {
        uint8_t upper, lower, blend;
    };
    // The blend loses low bits: white blended with itself gives 252, where the plain conversion
    // gives 254, and white with black gives 124 rather than 127.
    for (const Case& c : {Case{235, 235, 252}, Case{235, 16, 124}, Case{128, 128, 128}}) {
        auto source = MakeSource(k422Planar, 18, 2, [&](int, int y) { return YUV{y ? c.lower : c.upper, 128, 128}; });
        auto destination = Convert(kKernels[k422BGRADeint], *source, kQVStatusDone);
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(Pixel(*destination, 17, y), (Bytes{c.blend, c.blend, c.blend, 255})) << int(c.upper);
    }
    // Row 0 red, row 1 green (chroma rows of their own): a blend of the two.
    auto mixed = MakeSource(k422Planar, 16, 5,
                            [](int, int y) { return y % 2 ? YUV{145, 54, 34} : YUV{81, 90, 240}; });
    // Five rows make two pairs and a single row. Red and green have different chroma, so using one
    // chroma row for both rows of a pair would not give the mixed colour expected here.
    auto destination = Convert(kKernels[k422RGBADeint], *mixed, kQVStatusDone);
    EXPECT_EQ(Pixel(*destination, 0, 0), Pixel(*destination, 0, 1));
    EXPECT_EQ(Pixel(*destination, 0, 0), (Bytes{126, 124, 0, 255}));
    // Row 4 is red blended with itself.
    EXPECT_EQ(Pixel(*destination, 0, 4), (Bytes{252, 0, 0, 255}));
}

TEST(FixedRGBKernels, PlanarToRGB565Values)
{
    struct Case {
        YUV in;
        uint16_t word;
    };
    // Grey 128 becomes 0x8410, which is red 16, green 32 and blue 16. Pixel (33, 4) is the last of
    // an odd number of rows, so at 4:2:0 its chroma row serves that one row alone.
    for (const Case& c : {Case{{16, 128, 128}, 0x0000}, Case{{235, 128, 128}, 0xFFFF}, Case{{128, 128, 128}, 0x8410},
                          Case{{81, 90, 240}, 0xF800}})
        for (int kernel : {k420To565, k422To565}) {
            auto source = MakeSource(kKernels[kernel].sourceFormat, 34, 5, [&](int, int) { return c.in; });
            auto destination = Convert(kKernels[kernel], *source, kQVStatusDone);
            EXPECT_EQ(Word(*destination, 33, 4), c.word) << kKernels[kernel].name << " Y " << int(c.in.y);
        }
}

TEST(FixedRGBKernels, RGB565DeinterlaceOneFourthAndHalfWidth)
{
    struct Case {
        YUV upper, lower;
        uint16_t word;
    };
    // Black with white gives 15, 31, 15, half of full scale rounded down. The third case shows
    // that rows are averaged before clamping. By BT.601 its red is about 179 and 434, its green
    // about -47 and 208. The averages, about 306 and 80, give red 31 and green 19. Clamping first
    // would give red near 27 and green near 26.
    const Case cases[] = {{{16, 128, 128}, {235, 128, 128}, 0x7BEF},
                          {{100, 128, 128}, {100, 128, 128}, 0x5AEB},
                          {{16, 16, 240}, {235, 16, 240}, 0xFA60}};
    for (const Case& c : cases)
        for (int kernel : {k420To565Deint, k422To565Deint}) {
            auto source = MakeSource(kKernels[kernel].sourceFormat, 16, 2,
                                     [&](int, int y) { return y ? c.lower : c.upper; });
            auto destination = Convert(kKernels[kernel], *source, kQVStatusDone);
            EXPECT_EQ(Word(*destination, 15, 0), c.word) << kKernels[kernel].name;
            EXPECT_EQ(Word(*destination, 15, 1), c.word) << kKernels[kernel].name;
        }
    // Luma 100 without the blend is 12, 24, 12. Blended with itself, in the second case above, it
    // is 0x5AEB, or 11, 23, 11, one step lower in each channel.
    auto plain = MakeSource(k420Planar, 16, 2, [](int, int) { return YUV{100, 128, 128}; });
    EXPECT_EQ(Word(*Convert(kKernels[k420To565], *plain, kQVStatusDone), 0, 0), 0x630C);

    // One fourth: each column's two rows first, then the columns.
    for (int kernel : {k420To565OneFourth, k422To565OneFourth}) {
        // The values are picked so that the order of averaging shows. Rounding up, the columns
        // give (63 + 64 + 1) / 2 = 64 and (63 + 66 + 1) / 2 = 65, and together 65, which converts
        // to about 57, or 7, 14, 7 in 5-6-5. Averaging along the rows first gives 63 and 65, and
        // together 64, which falls one step lower.
        auto block = MakeSource(kKernels[kernel].sourceFormat, 64, 8, [](int x, int y) {
            return YUV{static_cast<uint8_t>(y % 2 == 0 ? 63 : (x % 2 ? 66 : 64)), 128, 128};
        });
        auto destination = Convert(kKernels[kernel], *block, kQVStatusDone);
        EXPECT_EQ(Word(*destination, 31, 3), 0x39C7) << kKernels[kernel].name;
    }
    auto wide = MakeSource(k420Planar, 48, 2, [](int, int) { return YUV{235, 128, 128}; });
    // Only the width is halved, so the destination is 24 x 2 and the last pixel is (23, 1).
    auto half = Convert(kKernels[k420To565HalfWidth], *wide, kQVStatusDoneAspectHalved);
    EXPECT_EQ(Word(*half, 23, 1), 0xFFFF);
}

TEST(FixedRGBKernels, PackedToRGBValues)
{
    // Black in even columns and white in odd ones: a kernel that swapped the two luma samples of a
    // group would swap the colours.
    auto blackWhite = [](int x, int) { return YUV{static_cast<uint8_t>(x % 2 ? 235 : 16), 128, 128}; };
    for (int kernel : {kYUYVARGB, kUYVYARGB}) {
        auto source = MakeSource(kKernels[kernel].sourceFormat, 18, 3, blackWhite);
        auto destination = Convert(kKernels[kernel], *source, kQVStatusDone);
        EXPECT_EQ(Pixel(*destination, 16, 2), (Bytes{0xFF, 0, 0, 0})) << kKernels[kernel].name;
        EXPECT_EQ(Pixel(*destination, 17, 2), (Bytes{0xFF, 0xFE, 0xFE, 0xFE})) << kKernels[kernel].name;
    }
    // A 2 x 1 picture is a single 4-byte group, so the whole row is shorter than a block.
    for (int kernel : {kYUYVBGRA, kYUYVRGBA, kUYVYBGRA, kUYVYRGBA}) {
        auto source = MakeSource(kKernels[kernel].sourceFormat, 2, 1, blackWhite);
        auto destination = Convert(kKernels[kernel], *source, kQVStatusDone);
        EXPECT_EQ(Pixel(*destination, 1, 0), (Bytes{0xFE, 0xFE, 0xFE, 0xFF})) << kKernels[kernel].name;
    }
    auto red = MakeSource(k422UYVY, 16, 1, [](int, int) { return YUV{81, 90, 240}; });
    EXPECT_EQ(Pixel(*Convert(kKernels[kUYVYARGB], *red, kQVStatusDone), 5, 0), (Bytes{0xFF, 0xFE, 0, 0}));
    EXPECT_EQ(Word(*Convert(kKernels[kUYVY565], *red, kQVStatusDone), 5, 0), 0xF800);
    // Width 5 ends with half a group, and pixel 4 is that lone pixel. Luma 126 converts to 127,
    // 128, 127, so red and blue are 127 >> 3 = 15 and green is 128 >> 2 = 32, which makes 0x7C0F.
    for (const auto& [luma, word] : {std::pair<uint8_t, uint16_t>{235, 0xFFFF}, {126, 0x7C0F}}) {
        auto grey = MakeSource(k422UYVY, 5, 1, [&](int, int) { return YUV{luma, 128, 128}; });
        EXPECT_EQ(Word(*Convert(kKernels[kUYVY565], *grey, kQVStatusDone), 4, 0), word);
    }
}

// Each row is blended with the one below before conversion; the last row
// copies the row above, whole.
TEST(FixedRGBKernels, PackedDeinterlaceBlendsWithTheRowBelow)
{
    // Neighbouring rows are always 16 and 235, so each blend has the same luma, (16 + 235 + 1) / 2
    // = 126, and the whole picture comes out in one grey. The last row matches as a copy of the
    // row above.
    auto stripes = MakeSource(k422UYVY, 21, 6, [](int, int y) { return YUV{static_cast<uint8_t>(y % 2 ? 235 : 16), 128, 128}; });
    auto destination = Convert(kKernels[kUYVYRGBADeint], *stripes, kQVStatusDone);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(Pixel(*destination, x, y), (Bytes{126, 128, 126, 0xFF})) << x << "," << y;
    // Luma rises by 30 per row, so rows can be told apart. It wraps past 255 towards the right in
    // the lower rows, which does no harm where only output rows are compared with each other.
    auto gradient = MakeSource(k422UYVY, 19, 4, [](int x, int y) {
        return YUV{static_cast<uint8_t>(20 + 10 * x + 30 * y), static_cast<uint8_t>(100 + x), 140};
    });
    auto blended = Convert(kKernels[kUYVY565Deint], *gradient, kQVStatusDone);
    for (int x = 0; x < 19; ++x)
        EXPECT_EQ(Word(*blended, x, 3), Word(*blended, x, 2)) << x;
    // Guards against a picture whose rows are all alike, which would pass the loop above. At
    // column 0, row 1 blends 50 and 80 to 65, while row 2 blends 80 and 110 to 95.
    EXPECT_NE(Word(*blended, 0, 2), Word(*blended, 0, 1));
    // A single row is blended with itself: the plain conversion with the low
    // bit of each channel cleared.
    auto row = MakeSource(k422UYVY, 16, 1, [](int, int) { return YUV{126, 128, 128}; });
    // With a height of 1 there is neither a row below to blend with nor a row above to copy.
    EXPECT_EQ(Pixel(*Convert(kKernels[kUYVYBGRADeint], *row, kQVStatusDone), 15, 0), (Bytes{126, 128, 126, 0xFF}));
    EXPECT_EQ(Pixel(*Convert(kKernels[kUYVYBGRA], *row, kQVStatusDone), 15, 0), (Bytes{127, 128, 127, 0xFF}));
}

}  // namespace
