/*
 * Maps format ids to four-character codes and back, with the first character in the most
 * significant byte. Reading searches a list in which many codes may lead to one format, while
 * writing indexes a second table that holds one preferred code per format id. The two tables are
 * separate, so a new format needs an entry in both to work in both directions.
 */
#include "portable-core/imageconversion/PixelFormatFourCC.h"

#include <iterator>

namespace {

constexpr uint32_t kYV12Order = 0x0213;

struct FourCCEntry {
    uint32_t fourCC;
    CImageFormat format;
};

// Because codes share formats, a round trip can change the code: "IYUV" reads as k420Planar, which
// is written as "I420".
constexpr FourCCEntry kFourCCs[] = {
    {MakeImageFourCC("I420"), {k420Planar}},
    {MakeImageFourCC("IYUV"), {k420Planar}},
    {MakeImageFourCC("IMC1"), {k420Planar}},
    {MakeImageFourCC("IMC2"), {k420Planar}},
    {MakeImageFourCC("IMC3"), {k420Planar}},
    {MakeImageFourCC("IMC4"), {k420Planar}},
    {MakeImageFourCC("YV12"), {k420Planar, kYV12Order}},
    {MakeImageFourCC("422P"), {k422Planar}},
    {MakeImageFourCC("YV24"), {k444Planar}},
    {MakeImageFourCC("UYVY"), {k422UYVY}},
    {MakeImageFourCC("RGB3"), {kRGB24}},
    {MakeImageFourCC("24BG"), {kRGB24}},
    {MakeImageFourCC("R24C"), {kRGB24}},
    {MakeImageFourCC("RGB4"), {kARGB}},
    {MakeImageFourCC("ARGB"), {kBGRA}},
    {MakeImageFourCC("BGRA"), {kBGRA}},
    {MakeImageFourCC("BGR4"), {kBGRA}},
    {MakeImageFourCC("RGBA"), {kRGBA}},
    {MakeImageFourCC("R565"), {kRGB565}},
    {MakeImageFourCC("v308"), {k444Interleaved}},
    {MakeImageFourCC("8BPS"), {kRGB24Planar}},
    {MakeImageFourCC("NV12"), {k420SemiPlanarUV}},
    {MakeImageFourCC("NV21"), {k420SemiPlanarVU}},
    {MakeImageFourCC("YUY2"), {k422YUYV}},
    {MakeImageFourCC("2YUY"), {k422YUYV}},
    {MakeImageFourCC("YUV2"), {k422YUYV}},
    {MakeImageFourCC("YUYV"), {k422YUYV}},
    {MakeImageFourCC("P010"), {k420SemiPlanarUV16}},
    {MakeImageFourCC("RGB6"), {kRGBA64}},
    {MakeImageFourCC("Y800"), {kLuma8}},
    {MakeImageFourCC("Y8  "), {kLuma8}},
};

// By format id 1 to 19, normal order; 0 where the format has no code.
constexpr uint32_t kCodesByFormat[] = {
    0,
    MakeImageFourCC("I420"),
    MakeImageFourCC("422P"),
    MakeImageFourCC("YV24"),
    MakeImageFourCC("UYVY"),
    MakeImageFourCC("RGB3"),
    MakeImageFourCC("RGB4"),
    MakeImageFourCC("ARGB"), // its bytes in memory read "BGRA"
    MakeImageFourCC("RGBA"),
    MakeImageFourCC("R565"),
    MakeImageFourCC("v308"),
    MakeImageFourCC("8BPS"),
    MakeImageFourCC("NV12"),
    MakeImageFourCC("NV21"),
    0,
    0,
    MakeImageFourCC("YUY2"),
    MakeImageFourCC("P010"),
    MakeImageFourCC("RGB6"),
    MakeImageFourCC("Y800"),
};

}  // namespace

uint32_t GetFourCCForPixelFormat(const CImageFormat& format)
{
    // Must come before the test for normal order, which would otherwise turn this one reordered
    // format into 0.
    if (format.mComponentOrder == kYV12Order && format.mPixelFormat == k420Planar)
        return MakeImageFourCC("YV12");
    if (format.mComponentOrder != kComponentOrderNormal)
        return 0;
    // The id is used directly as an index into 20 entries, so only 0 to 19 may pass; the table's
    // order must follow the ids.
    if (format.mPixelFormat < 0 || format.mPixelFormat >= static_cast<int32_t>(std::size(kCodesByFormat)))
        return 0;
    return kCodesByFormat[format.mPixelFormat];
}

CImageFormat GetPixelFormatForFourCC(uint32_t fourCC, bool acceptReversed)
{
    for (const FourCCEntry& entry : kFourCCs)
        if (entry.fourCC == fourCC)
            return entry.format;
    // Passing false ends the recursion after one swap. For example 0x3231564E is not listed, is
    // swapped to 0x4E563132 and then matches "NV12".
    if (acceptReversed)
        return GetPixelFormatForFourCC(__builtin_bswap32(fourCC), false);
    return {};
}
