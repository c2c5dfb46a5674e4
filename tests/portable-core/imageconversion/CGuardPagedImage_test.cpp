#include "tests/support/imageconversion/CGuardPagedImage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>

namespace {

CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    return traits;
}

// The fixture must itself catch what it is for: one byte read or written
// past any plane.
TEST(CGuardPagedImageDeathTest, OneByteOverReadFaults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CGuardPagedImage image(MakeTraits(k420Planar, 36, 18));
    for (int plane = 0; plane < 3; ++plane) {
        const volatile uint8_t* end = image.GetPlane(plane) + image.GetPlaneSize(plane);
        EXPECT_DEATH({ [[maybe_unused]] uint8_t value = *end; }, "") << "plane " << plane;
        // The last byte itself is readable.
        EXPECT_EQ(end[-1], CGuardPagedImage::kPoison);
    }
}

TEST(CGuardPagedImageDeathTest, OneByteOverWriteFaults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CGuardPagedImage image(MakeTraits(kBGRA, 17, 5));
    volatile uint8_t* end = image.GetPlane(0) + image.GetPlaneSize(0);
    EXPECT_DEATH({ *end = 1; }, "");
    end[-1] = 1;
    EXPECT_EQ(image.GetPlane(0)[image.GetPlaneSize(0) - 1], 1);
}

TEST(CGuardPagedImage, PlanesAsTheTraitsSizeThem)
{
    CGuardPagedImage image(MakeTraits(k420SemiPlanarUV, 64, 30));
    const CImageBufferSpec& spec = image.GetSpec();
    EXPECT_EQ(image.GetPlaneSize(0), 64u * 32);
    EXPECT_EQ(image.GetPlaneSize(1), 64u * 16);
    EXPECT_EQ(spec.mPlanes[0], image.GetPlane(0));
    EXPECT_EQ(spec.mPlanes[1], image.GetPlane(1));
    EXPECT_EQ(spec.mPlanes[2], nullptr);
    EXPECT_EQ(image.GetSlackSize(0), 0u);
    EXPECT_EQ(image.DescribeLostPoison(), "");
}

TEST(CGuardPagedImage, StartOffsetAndRowPadding)
{
    CGuardPagedImage::Options options;
    options.mStartOffsetMod16 = 3;
    options.mRowPadding = 10;
    CGuardPagedImage image(MakeTraits(k420Planar, 32, 8), options);
    const CImageBufferSpec& spec = image.GetSpec();
    EXPECT_EQ(spec.GetPlaneRowBytes(0), 42);
    EXPECT_EQ(spec.GetPlaneRowBytes(1), 21);
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetPlane(plane)) % 16, 3u) << plane;
        // The slack ends at the guard page.
        const uintptr_t end = reinterpret_cast<uintptr_t>(image.GetPlane(plane)) + image.GetPlaneSize(plane) +
                              image.GetSlackSize(plane);
        EXPECT_EQ(end % static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)), 0u) << plane;
        EXPECT_LT(image.GetSlackSize(plane), 16u);
    }
    // A plane whose size meets the offset ends right at its guard page.
    options.mRowPadding = 0;
    options.mStartOffsetMod16 = 0;
    CGuardPagedImage aligned(MakeTraits(kBGRA, 16, 4), options);
    EXPECT_EQ(aligned.GetSlackSize(0), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned.GetPlane(0)) % 16, 0u);

    // A forced row length takes the padding instead.
    CImageTraits forced = MakeTraits(kBGRA, 16, 4);
    forced.mGeometry.mForcedAllocWidth = 20;
    options.mRowPadding = 4;
    CGuardPagedImage padded(forced, options);
    EXPECT_EQ(padded.GetSpec().GetPlaneRowBytes(0), 96);
}

TEST(CGuardPagedImage, PoisonCheckReportsOnlyBytesOutsideTheTarget)
{
    CGuardPagedImage::Options options;
    options.mStartOffsetMod16 = 5;
    CGuardPagedImage image(MakeTraits(k420Planar, 32, 8), options);
    CImageBufferSpec& spec = image.GetSpec();
    const int64_t rowBytes = spec.GetPlaneRowBytes(0);

    // Inside the target: luma (4, 2) and the chroma element it maps to.
    spec.mPlanes[0][2 * rowBytes + 4] = 0;
    spec.mPlanes[1][1 * spec.GetPlaneRowBytes(1) + 2] = 0;
    const CImageRect target{4, 2, 6, 4};
    EXPECT_EQ(image.DescribeLostPoison(target), "");
    EXPECT_EQ(image.CountLostPoison(CImageRect{}), 2u);

    // Outside it: beside the target, before plane 2 and in plane 0's slack.
    spec.mPlanes[0][2 * rowBytes + 6] = 0;
    image.GetPlane(2)[-1] = 0;
    ASSERT_GT(image.GetSlackSize(0), 0u);
    image.GetPlane(0)[image.GetPlaneSize(0)] = 0;
    EXPECT_EQ(image.CountLostPoison(target), 3u);
    const std::string description = image.DescribeLostPoison(target);
    EXPECT_NE(description.find("plane 0 in the plane at offset " + std::to_string(2 * rowBytes + 6)),
              std::string::npos)
        << description;
    EXPECT_NE(description.find("plane 2 before the plane"), std::string::npos) << description;
    EXPECT_NE(description.find("plane 0 after the plane"), std::string::npos) << description;

    image.Poison();
    EXPECT_EQ(image.DescribeLostPoison(), "");
    image.FillRandom(7);
    EXPECT_GT(image.CountLostPoison(CImageRect{}), 0u);
    EXPECT_EQ(image.CountLostPoison(CImageRect{0, 0, 32, 10}), 0u);
}

// A tiled plane's byte counts as the pixel its tile holds: byte 6 of row 1
// of the second tile of the second band is pixel (70, 17), which lies in
// linear row 24 of a 128-byte plane.
TEST(CGuardPagedImage, TiledPoisonCheckPlacesBytesByTheirTiles)
{
    CGuardPagedImage image(MakeTraits(k420SemiPlanarUVTiled64x16, 128, 32));
    ASSERT_EQ(image.GetSpec().GetPlaneRowBytes(0), 128);
    image.GetPlane(0)[16 * 128 + 1024 + 64 + 6] = 0;
    const CImageRect pixel{70, 17, 71, 18};
    EXPECT_EQ(image.DescribeLostPoisonInTiles64x16(pixel), "");
    EXPECT_NE(image.DescribeLostPoison(pixel), "");
    for (const CImageRect& elsewhere : {CImageRect{6, 17, 7, 18}, CImageRect{70, 24, 71, 25}, CImageRect{70, 1, 71, 2}})
        EXPECT_NE(image.DescribeLostPoisonInTiles64x16(elsewhere), "") << elsewhere.mLeft << "," << elsewhere.mTop;
    EXPECT_EQ(image.DescribeLostPoison(CImageRect{70, 24, 71, 25}), "");
}

}  // namespace
