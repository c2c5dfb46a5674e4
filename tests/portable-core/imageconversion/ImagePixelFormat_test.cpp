#include "portable-core/imageconversion/ImagePixelFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plane counts and families of ids -1 to 21, one character each.
TEST(ImagePixelFormat, PlaneCountsAndFamiliesOfEveryId)
{
    std::string counts;
    std::string families;
    for (int32_t id = -1; id <= 21; ++id) {
        counts += static_cast<char>('0' + GetPlaneCount(id));
        families += GetFormatFamily(id);
    }
    EXPECT_EQ(counts, "00333111111132222121100");
    EXPECT_EQ(families, "__yyyyrrrrryryyyyyyry__");
}

struct PlaneCase {
    int32_t format;
    int plane;
    int components, channels, bytes, horizontalShift, verticalShift, subsampling, bitsPerComponent;
};

TEST(ImagePixelFormat, PlaneDescriptors)
{
    const PlaneCase cases[] = {
        {k420Planar, 0, 1, 1, 1, 0, 0, 0, 8},
        {k420Planar, 2, 1, 1, 1, 1, 1, 3, 8},
        {k422Planar, 1, 1, 1, 1, 1, 0, 1, 8},
        {k444Planar, 2, 1, 1, 1, 0, 0, 0, 8},
        // Packed 4:2:2: one 4-byte element for two pixels, Y counted once.
        {k422UYVY, 0, 4, 3, 4, 1, 0, 0, 8},
        {k422YUYV, 0, 4, 3, 4, 1, 0, 0, 8},
        {kRGB24, 0, 3, 3, 3, 0, 0, 0, 8},
        {kBGRA, 0, 4, 4, 4, 0, 0, 0, 8},
        {kRGB565, 0, 3, 3, 2, 0, 0, 0, 8},
        {k420SemiPlanarVU, 1, 2, 2, 2, 1, 1, 3, 8},
        {k420SemiPlanarUV16, 0, 1, 1, 2, 0, 0, 0, 16},
        {k420SemiPlanarUV16, 1, 2, 2, 4, 1, 1, 3, 16},
        {kRGBA64, 0, 4, 4, 8, 0, 0, 0, 16},
        {kLuma8, 0, 1, 1, 1, 0, 0, 0, 8},
        // Missing planes, ids and planes out of range.
        {k420Planar, 3, 0, 0, 0, 0, 0, 0, 0},
        {kBGRA, 1, 0, 0, 0, 0, 0, 0, 0},
        {k420Planar, 4, 0, 0, 0, 0, 0, 0, 0},
        {k420Planar, -1, 0, 0, 0, 0, 0, 0, 0},
        {kInvalidFormat, 0, 0, 0, 0, 0, 0, 0, 0},
        {-7, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " plane " + std::to_string(c.plane));
        EXPECT_EQ(GetComponentsPerElement(c.format, c.plane), c.components);
        EXPECT_EQ(GetColorChannelsPerElement(c.format, c.plane), c.channels);
        EXPECT_EQ(GetBytesPerElement(c.format, c.plane), c.bytes);
        EXPECT_EQ(GetHorizontalShift(c.format, c.plane), c.horizontalShift);
        EXPECT_EQ(GetVerticalShift(c.format, c.plane), c.verticalShift);
        EXPECT_EQ(GetSubsamplingBits(c.format, c.plane), c.subsampling);
        EXPECT_EQ(GetBitsPerComponent(c.format, c.plane), c.bitsPerComponent);
    }
}

TEST(ImagePixelFormat, EveryPresentPlaneHasEightBitComponentsButTheSixteenBitFormats)
{
    for (int32_t id = 0; id < 20; ++id)
        for (int plane = 0; plane < GetPlaneCount(id); ++plane)
            EXPECT_EQ(GetBitsPerComponent(id, plane), (id == 17 || id == 18) ? 16 : 8) << id << " " << plane;
}

TEST(ImagePixelFormat, ComponentOrderDigitsMostSignificantFirst)
{
    EXPECT_EQ(GetComponentOrderDigit(0x0213, 0), 0);
    EXPECT_EQ(GetComponentOrderDigit(0x0213, 1), 2);
    EXPECT_EQ(GetComponentOrderDigit(0x0213, 2), 1);
    EXPECT_EQ(GetComponentOrderDigit(0x0213, 3), 3);
}

}  // namespace
