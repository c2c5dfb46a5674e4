// 4:2:0 planar to semi-planar and back, and the one-fourth split.
#include <gtest/gtest.h>

#include <vector>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/PlaneRegionCheck.h"

namespace {

using KernelLevelTable::kNoPadding;
using KernelLevelTable::MakeTraits;
using PlaneRegionCheck::Written;

int64_t Half(int64_t value) { return (value + 1) / 2; }

Written FullSize420(int plane, int32_t w, int32_t h) { return plane == 0 ? Written{w, h} : Written{Half(w), Half(h)}; }
Written FullSizeSemiPlanar(int plane, int32_t w, int32_t h)
{
    return plane == 0 ? Written{w, h} : Written{2 * Half(w), Half(h)};
}
Written OneFourth420(int plane, int32_t w, int32_t h)
{
    return plane == 0 ? Written{w / 2, h / 2} : Written{Half(w) / 2, Half(h) / 2};
}

const PlaneRegionCheck::Kernel kKernels[] = {
    {"VU_Planar_SemiPlanar UV", &VU_Planar_SemiPlanar, k420Planar, k420SemiPlanarUV, false, false, kQVStatusDone,
     FullSizeSemiPlanar},
    {"VU_Planar_SemiPlanar VU", &VU_Planar_SemiPlanar, k420Planar, k420SemiPlanarVU, false, false, kQVStatusDone,
     FullSizeSemiPlanar},
    {"VU_SemiPlanar_Planar UV", &VU_SemiPlanar_Planar, k420SemiPlanarUV, k420Planar, false, false, kQVStatusDone,
     FullSize420},
    {"VU_SemiPlanar_Planar VU", &VU_SemiPlanar_Planar, k420SemiPlanarVU, k420Planar, false, false, kQVStatusDone,
     FullSize420},
    {"VU_SemiPlanar_Planar_OneFourth UV", &VU_SemiPlanar_Planar_OneFourth, k420SemiPlanarUV, k420Planar, true, true,
     kQVStatusDone, OneFourth420},
    {"VU_SemiPlanar_Planar_OneFourth VU", &VU_SemiPlanar_Planar_OneFourth, k420SemiPlanarVU, k420Planar, true, true,
     kQVStatusDone, OneFourth420},
};

TEST(PlanarSemiPlanarKernels, EveryVariantEqualsTheReference)
{
    for (const PlaneRegionCheck::Kernel& kernel : kKernels)
        PlaneRegionCheck::CheckEveryVariant(kernel);
}

int32_t RunRearrangement(ConverterFunction function, CGuardPagedImage& source, CGuardPagedImage& destination)
{
    return KernelLevelTable::RunKernel({"", function, 0, 0, false, false, 0}, source.GetSpec(), destination.GetSpec());
}

// Planar chroma U(k, y) = k + y, V(k, y) = 200 - k - y.
void FillPlanarChroma(CGuardPagedImage& image)
{
    const CImageBufferSpec& spec = image.GetSpec();
    for (int y = 0; y < (spec.mHeight + 1) / 2; ++y)
        for (int k = 0; k < (spec.mWidth + 1) / 2; ++k) {
            image.GetPlane(1)[y * spec.GetPlaneRowBytes(1) + k] = static_cast<uint8_t>(k + y);
            image.GetPlane(2)[y * spec.GetPlaneRowBytes(2) + k] = static_cast<uint8_t>(200 - k - y);
        }
}

// 1920 x 1080 to format 13: every one of the 540 chroma rows reads V0 U0 V1
// U1 and so on, 1920 bytes.
TEST(PlanarSemiPlanarKernels, InterleavingToVUPutsVFirst)
{
    CGuardPagedImage source(MakeTraits(k420Planar, 1920, 1080, kNoPadding));
    FillPlanarChroma(source);
    CGuardPagedImage destination(MakeTraits(k420SemiPlanarVU, 1920, 1080, kNoPadding));
    ASSERT_EQ(RunRearrangement(&VU_Planar_SemiPlanar, source, destination), kQVStatusDone);
    for (int y = 0; y < 540; ++y)
        for (int k = 0; k < 960; ++k) {
            const uint8_t* pair = destination.GetPlane(1) + y * 1920 + 2 * k;
            ASSERT_EQ(pair[0], static_cast<uint8_t>(200 - k - y)) << y << " " << k;
            ASSERT_EQ(pair[1], static_cast<uint8_t>(k + y));
        }
}

// A picture 1000 pixels wide splits all 500 pairs of each chroma row, the 4
// after the last whole 16-byte unit included; 20 pixels from unaligned planes
// interleave all 10.
TEST(PlanarSemiPlanarKernels, RowsAfterTheLastWholeUnitAreConverted)
{
    for (int32_t width : {1000, 20}) {
        CGuardPagedImage planar(MakeTraits(k420Planar, width, 4, kNoPadding), {3, 0});
        FillPlanarChroma(planar);
        CGuardPagedImage paired(MakeTraits(k420SemiPlanarUV, width, 4, kNoPadding), {5, 0});
        ASSERT_EQ(RunRearrangement(&VU_Planar_SemiPlanar, planar, paired), kQVStatusDone);
        CGuardPagedImage back(MakeTraits(k420Planar, width, 4, kNoPadding), {7, 0});
        ASSERT_EQ(RunRearrangement(&VU_SemiPlanar_Planar, paired, back), kQVStatusDone);
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < 2; ++y)
                for (int k = 0; k < width / 2; ++k)
                    ASSERT_EQ(back.GetPlane(p)[y * (width / 2) + k], planar.GetPlane(p)[y * (width / 2) + k])
                        << width << " plane " << p << " sample " << k;
    }
}

// One fourth of a 2 x 2 luma block 10, 11 over 20, 21 gives 16; of 1920 x
// 1080, 540 rows of 960 bytes and 270 chroma rows of 480 samples; an odd last
// row is dropped.
TEST(PlanarSemiPlanarKernels, OneFourthAveragesRowsThenColumnsAndDropsAnOddRow)
{
    CGuardPagedImage source(MakeTraits(k420SemiPlanarUV, 4, 3, kNoPadding));
    const uint8_t luma[12] = {10, 11, 0, 0, 20, 21, 255, 255, 99, 99, 99, 99};
    const uint8_t chroma[8] = {10, 100, 11, 101, 20, 200, 21, 201};
    std::copy(luma, luma + 12, source.GetPlane(0));
    std::copy(chroma, chroma + 8, source.GetPlane(1));
    CGuardPagedImage destination(MakeTraits(k420Planar, 2, 2, kNoPadding));
    destination.Poison();
    ASSERT_EQ(RunRearrangement(&VU_SemiPlanar_Planar_OneFourth, source, destination), kQVStatusDone);
    EXPECT_EQ(destination.GetPlane(0)[0], 16);
    EXPECT_EQ(destination.GetPlane(0)[1], 128);
    // Row 1 (from the odd third row alone) is not written.
    EXPECT_EQ(destination.GetPlane(0)[2], CGuardPagedImage::kPoison);
    EXPECT_EQ(destination.GetPlane(1)[0], 16);
    EXPECT_EQ(destination.GetPlane(2)[0], 151);  // avg(avg(100, 200), avg(101, 201))
}

}  // namespace
