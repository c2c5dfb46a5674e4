// Packed 4:2:2 to 4:2:0 planar and semi-planar kernels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace {

using KernelLevelTable::Kernel;
using KernelLevelTable::MakeTraits;
using KernelLevelTable::RunKernel;

using KernelLevelTable::kNoPadding;

// Checks the kernels that turn packed 4:2:2 pictures into 4:2:0 ones, first against the reference
// and then against numbers worked out by hand. The later tests build a small source with
// FillPacked, pass it through RunKernel with one row of this table and read the destination
// planes. They pick rows by bare index: even rows take YUYV and odd rows UYVY, rows 0 and 1 write
// three planes and rows 2 and 3 write paired chroma. A new row therefore belongs at the end, or
// those indices must change with it.
const Kernel kKernels[] = {
    {"VU_422YUYV_420Planar", &VU_422YUYV_420Planar, k422YUYV, k420Planar, false, false, kQVStatusDone},
    {"VU_422UYVY_420Planar", &VU_422UYVY_420Planar, k422UYVY, k420Planar, false, false, kQVStatusDone},
    {"VU_422YUYV_420SemiPlanarUV", &VU_422YUYV_420SemiPlanarUV, k422YUYV, k420SemiPlanarUV, false, false,
     kQVStatusDone},
    {"VU_422UYVY_420SemiPlanarUV", &VU_422UYVY_420SemiPlanarUV, k422UYVY, k420SemiPlanarUV, false, false,
     kQVStatusDone},
};

TEST(PackedTo420Kernels, EveryVariantEqualsTheReference)
{
    KernelLevelTable::CheckEveryVariant(kKernels);
}

// A packed picture whose pixel (x, y) has luma, Cb and Cr from functions.
template <class Sample>
void FillPacked(CGuardPagedImage& image, Sample sample)
{
    // The layout comes from the image's own format, and whatever is not YUYV is written as UYVY.
    const CImageBufferSpec& spec = image.GetSpec();
    const bool yuyv = spec.mFormat.mPixelFormat == k422YUYV;
    // The width is rounded up to even so that the last four-byte element is whole: a picture 75
    // pixels wide gets columns 0 to 75. The sample function must therefore accept an x equal to an
    // odd width.
    for (int y = 0; y < spec.mHeight; ++y)
        for (int x = 0; x < (spec.mWidth + 1) / 2 * 2; ++x) {
            uint8_t* element = spec.mPlanes[0] + y * spec.GetPlaneRowBytes(0) + 4 * (x / 2);
            uint8_t luma, u, v;
            sample(x, y, luma, u, v);
            // Luma lies at bytes 0 and 2 in YUYV and at bytes 1 and 3 in UYVY.
            element[yuyv ? 2 * (x & 1) : 2 * (x & 1) + 1] = luma;
            // Both pixels of an element write the same chroma bytes, so the values sampled at the
            // odd x are the ones that remain.
            element[yuyv ? 1 : 0] = u;
            element[yuyv ? 3 : 2] = v;
        }
}

TEST(PackedTo420Kernels, ChromaOfARowPairIsTheMeanWithHalvesRaised)
{
    struct Case {
        uint8_t upper, lower, mean;
    };
    // 100 and 101 make 100.5, which must become 101, and 0 and 255 make 127.5, which must become
    // 128. The pair 255 and 254 has a sum above 8 bits and must still give 255.
    for (const Case& c : {Case{100, 101, 101}, Case{100, 100, 100}, Case{0, 255, 128}, Case{255, 254, 255}}) {
        CGuardPagedImage source(MakeTraits(k422YUYV, 32, 2, kNoPadding));
        FillPacked(source, [&](int, int y, uint8_t& luma, uint8_t& u, uint8_t& v) {
            luma = 50;
            // V gets the two values in the opposite order to U, so one expected mean serves both
            // planes and the result can't depend on which row is the larger.
            u = y == 0 ? c.upper : c.lower;
            v = y == 0 ? c.lower : c.upper;
        });
        CGuardPagedImage destination(MakeTraits(k420Planar, 32, 2, kNoPadding));
        ASSERT_EQ(RunKernel(kKernels[0], source.GetSpec(), destination.GetSpec()), kQVStatusDone);
        for (int j = 0; j < 16; ++j) {
            EXPECT_EQ(destination.GetPlane(1)[j], c.mean) << int(c.upper) << " over " << int(c.lower);
            EXPECT_EQ(destination.GetPlane(2)[j], c.mean);
        }
        // The last luma byte of each row shows that luma is copied and not averaged.
        EXPECT_EQ(destination.GetPlane(0)[31], 50);
        EXPECT_EQ(destination.GetPlane(0)[32 + 31], 50);
    }
}

// The same pixels as YUYV and as UYVY give the same 4:2:0 planes, in both
// destination layouts.
TEST(PackedTo420Kernels, YUYVAndUYVYOfTheSamePixelsGiveTheSamePlanes)
{
    auto sample = [](int x, int y, uint8_t& luma, uint8_t& u, uint8_t& v) {
        // These values run past 255 and wrap in the cast: x = 75, y = 8 gives 629, stored as 117.
        // Only equality between the two routes matters here.
        luma = static_cast<uint8_t>(x * 7 + y * 13);
        u = static_cast<uint8_t>(x * 3 + y * 29);
        v = static_cast<uint8_t>(255 - x * 5 - y);
    };
    for (int32_t destinationFormat : {k420Planar, k420SemiPlanarUV}) {
        // Both sizes are odd, so the last element of a row is half used and the ninth row has no
        // partner for its chroma.
        CGuardPagedImage yuyv(MakeTraits(k422YUYV, 75, 9, kNoPadding));
        CGuardPagedImage uyvy(MakeTraits(k422UYVY, 75, 9, kNoPadding));
        FillPacked(yuyv, sample);
        FillPacked(uyvy, sample);
        CGuardPagedImage fromYUYV(MakeTraits(destinationFormat, 75, 9, kNoPadding));
        CGuardPagedImage fromUYVY(MakeTraits(destinationFormat, 75, 9, kNoPadding));
        const bool planar = destinationFormat == k420Planar;
        RunKernel(planar ? kKernels[0] : kKernels[2], yuyv.GetSpec(), fromYUYV.GetSpec());
        RunKernel(planar ? kKernels[1] : kKernels[3], uyvy.GetSpec(), fromUYVY.GetSpec());
        EXPECT_EQ(KernelLevelTable::RegionBytes(fromYUYV, 75, 9), KernelLevelTable::RegionBytes(fromUYVY, 75, 9));
    }
}

// Five rows: luma rows 0 to 4, chroma rows 0 to 2, the last from the fifth
// row alone; plane 2 steps by its own (larger) stride, not plane 1's.
TEST(PackedTo420Kernels, OddLastRowAndOwnStrideOfEachChromaPlane)
{
    CGuardPagedImage source(MakeTraits(k422UYVY, 40, 5, kNoPadding));
    FillPacked(source, [](int x, int y, uint8_t& luma, uint8_t& u, uint8_t& v) {
        luma = static_cast<uint8_t>(10 * y + x);
        u = static_cast<uint8_t>(100 + 10 * y);
        v = static_cast<uint8_t>(200 - 10 * y);
    });
    // Only plane 2 gets padding: its rows are 20 + 24 = 44 bytes apart while those of plane 1 stay
    // 20 apart.
    const int32_t padding[3] = {0, 0, 24};
    CGuardPagedImage destination(MakeTraits(k420Planar, 40, 5, padding));
    ASSERT_EQ(RunKernel(kKernels[1], source.GetSpec(), destination.GetSpec()), kQVStatusDone);
    const CImageBufferSpec& d = destination.GetSpec();
    ASSERT_EQ(d.GetPlaneRowBytes(1), 20);
    ASSERT_EQ(d.GetPlaneRowBytes(2), 44);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(d.mPlanes[0][y * 40 + 39], 10 * y + 39);
    // U is 100, 110, 120, 130, 140 down the rows, so the pairs give 105 and 125 and the fifth row
    // keeps 140. V falls from 200 in the same steps and gives 195, 175 and 160.
    const uint8_t expectedU[3] = {105, 125, 140};
    const uint8_t expectedV[3] = {195, 175, 160};
    for (int k = 0; k < 3; ++k) {
        // Sample 19 is the last of its row, made from source columns 38 and 39.
        EXPECT_EQ(d.mPlanes[1][k * 20 + 19], expectedU[k]) << k;
        EXPECT_EQ(d.mPlanes[2][k * 44 + 19], expectedV[k]) << k;
    }
}

}  // namespace
