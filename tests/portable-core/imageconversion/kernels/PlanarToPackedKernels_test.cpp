// Planar YUV to packed 4:2:2 kernels in their four geometry modes.
#include <gtest/gtest.h>

#include <vector>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace {

using KernelLevelTable::Kernel;
using KernelLevelTable::MakeTraits;
using KernelLevelTable::RunKernel;

using KernelLevelTable::kNoPadding;

// Checks the kernels that turn planar YUV pictures into packed 4:2:2 ones at full size, with row
// blending, at half width and at one fourth. Each row names a kernel, its two formats, whether
// width and height are halved, and the status expected. The whole table is compared with the
// reference first. The other tests then fill a small source with FillPlanar, run one row chosen
// through the enum that follows, and read single output bytes with At.
const Kernel kKernels[] = {
    {"VU_420Planar_422YUYV", &VU_420Planar_422YUYV, k420Planar, k422YUYV, false, false, kQVStatusDone},
    {"VU_420Planar_422UYVY", &VU_420Planar_422UYVY, k420Planar, k422UYVY, false, false, kQVStatusDone},
    {"VU_420Planar_422UYVY_Deint", &VU_420Planar_422UYVY_Deint, k420Planar, k422UYVY, false, false, kQVStatusDone},
    {"VU_420Planar_422UYVY_HalfWidth", &VU_420Planar_422UYVY_HalfWidth, k420Planar, k422UYVY, true, false,
     kQVStatusDone},
    {"VU_420Planar_422UYVY_OneFourth", &VU_420Planar_422UYVY_OneFourth, k420Planar, k422UYVY, true, true,
     kQVStatusDone},
    {"VU_422Planar_422UYVY", &VU_422Planar_422UYVY, k422Planar, k422UYVY, false, false, kQVStatusDone},
    {"VU_422Planar_422UYVY_Deint", &VU_422Planar_422UYVY_Deint, k422Planar, k422UYVY, false, false, kQVStatusDone},
    {"VU_422Planar_422UYVY_OneFourth", &VU_422Planar_422UYVY_OneFourth, k422Planar, k422UYVY, true, true,
     kQVStatusDone},
    {"VU_444Planar_422UYVY", &VU_444Planar_422UYVY, k444Planar, k422UYVY, false, false, kQVStatusDone},
    {"VU_444Planar_422UYVY_Deint", &VU_444Planar_422UYVY_Deint, k444Planar, k422UYVY, false, false, kQVStatusDone},
    {"VU_444Planar_422UYVY_OneFourth", &VU_444Planar_422UYVY_OneFourth, k444Planar, k422UYVY, true, true,
     kQVStatusDone},
};

// These names are indices into kKernels, so both lists must keep the same order. A row put in the
// middle of one alone would make later tests run a different kernel without a compile error.
enum { kYUYV, kUYVY, kUYVYDeint, kUYVYHalfWidth, kUYVYOneFourth, k422, k422Deint, k422OneFourth, k444, k444Deint,
       k444OneFourth };

TEST(PlanarToPackedKernels, EveryVariantEqualsTheReference)
{
    KernelLevelTable::CheckEveryVariant(kKernels);
}

// A planar picture whose samples come from value(plane, x, y).
template <class Value>
void FillPlanar(CGuardPagedImage& image, Value value)
{
    const CImageBufferSpec& spec = image.GetSpec();
    const int32_t format = spec.mFormat.mPixelFormat;
    // The limits come from the format's own plane sizes, so the same code fills 4:2:0, 4:2:2 and
    // 4:4:4 sources. The callback gets x and y in samples of that plane, not in picture pixels.
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < QVKernelFrame::GetPlaneRows(format, p, spec.mHeight); ++y)
            for (int x = 0; x < QVKernelFrame::GetPlaneElements(format, p, spec.mWidth); ++x)
                spec.mPlanes[p][y * spec.GetPlaneRowBytes(p) + x] = value(p, x, y);
}

// Byte i of element e of output row y.
uint8_t At(const CGuardPagedImage& image, int y, int e, int i)
{
    // An element is four bytes and holds pixels 2e and 2e + 1. In UYVY, i = 0 and 2 are the chroma
    // bytes and i = 1 and 3 the luma. Nothing checks the range, so callers must stay inside the
    // picture.
    return image.GetSpec().mPlanes[0][y * image.GetSpec().GetPlaneRowBytes(0) + 4 * e + i];
}

TEST(PlanarToPackedKernels, ElementByteOrders)
{
    CGuardPagedImage source(MakeTraits(k420Planar, 2, 2, kNoPadding));
    // Luma is 10, 11 over 12, 13, and the single chroma samples are 100 and 200. All bytes of an
    // element differ, so any swap would show.
    FillPlanar(source, [](int p, int x, int y) { return static_cast<uint8_t>(p == 0 ? 10 + x + 2 * y : 100 * p); });
    for (int which : {kYUYV, kUYVY}) {
        CGuardPagedImage destination(MakeTraits(kKernels[which].destinationFormat, 2, 2, kNoPadding));
        ASSERT_EQ(RunKernel(kKernels[which], source.GetSpec(), destination.GetSpec()), kQVStatusDone);
        // Row 1 is read because it has to reuse the only chroma row, which belongs to both luma
        // rows.
        const std::vector<uint8_t> row1 = {At(destination, 1, 0, 0), At(destination, 1, 0, 1), At(destination, 1, 0, 2),
                                           At(destination, 1, 0, 3)};
        EXPECT_EQ(row1, which == kYUYV ? (std::vector<uint8_t>{12, 100, 13, 200})
                                       : (std::vector<uint8_t>{100, 12, 200, 13}));
    }
}

// A luma column 255, 0, 255, 0 blends to 192, 128, 128, 64; a single row is
// the plain conversion.
TEST(PlanarToPackedKernels, DeinterlaceBlendsEachRowWithItsNeighbours)
{
    CGuardPagedImage source(MakeTraits(k422Planar, 16, 4, kNoPadding));
    FillPlanar(source, [](int p, int, int y) { return static_cast<uint8_t>(p == 0 ? (y % 2 ? 0 : 255) : 128); });
    CGuardPagedImage destination(MakeTraits(k422UYVY, 16, 4, kNoPadding));
    ASSERT_EQ(RunKernel(kKernels[k422Deint], source.GetSpec(), destination.GetSpec()), kQVStatusDone);
    // The numbers agree with averaging the rows above and below, then averaging that with the row
    // itself, rounding up each time, where an edge row stands in for its missing neighbour. Row 0:
    // 255 and 0 give 128, and 128 with 255 gives 192. Row 3: 255 and 0 give 128, and 128 with 0
    // gives 64.
    const uint8_t expected[4] = {192, 128, 128, 64};
    // Byte 3 of element 7 is the luma of pixel 15, the last in the row.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(At(destination, y, 7, 3), expected[y]) << y;

    // With one row there is nothing to blend with, so both kernels must give the same bytes. The
    // width of 30 is not a multiple of 16, which also brings in the end of a row.
    CGuardPagedImage row(MakeTraits(k422Planar, 30, 1, kNoPadding));
    row.FillRandom(5);
    CGuardPagedImage blended(MakeTraits(k422UYVY, 30, 1, kNoPadding));
    CGuardPagedImage plain(MakeTraits(k422UYVY, 30, 1, kNoPadding));
    RunKernel(kKernels[k422Deint], row.GetSpec(), blended.GetSpec());
    RunKernel(kKernels[k422], row.GetSpec(), plain.GetSpec());
    EXPECT_EQ(KernelLevelTable::RegionBytes(blended, 30, 1), KernelLevelTable::RegionBytes(plain, 30, 1));
}

TEST(PlanarToPackedKernels, FullWidthChromaPairsAreAveragedRoundingUp)
{
    CGuardPagedImage source(MakeTraits(k444Planar, 4, 1, kNoPadding));
    // The pair 10, 13 has the mean 11.5 and must become 12, while 10, 12 is exactly 11 and must
    // not be raised.
    const uint8_t cb[4] = {10, 13, 10, 12};
    FillPlanar(source, [&](int p, int x, int) { return static_cast<uint8_t>(p == 1 ? cb[x] : 128); });
    CGuardPagedImage destination(MakeTraits(k422UYVY, 4, 1, kNoPadding));
    RunKernel(kKernels[k444], source.GetSpec(), destination.GetSpec());
    EXPECT_EQ(At(destination, 0, 0, 0), 12);
    EXPECT_EQ(At(destination, 0, 1, 0), 11);
}

// Half-size outputs: half width keeps every row, one fourth halves both;
// luma of a one-fourth pixel is its columns' vertical means, then their
// mean (63, 63 over 64, 66 gives 65).
TEST(PlanarToPackedKernels, HalfSizeShapes)
{
    CGuardPagedImage source(MakeTraits(k420Planar, 40, 2, kNoPadding));
    FillPlanar(source, [](int p, int x, int y) {
        if (p != 0)
            return static_cast<uint8_t>(x % 2 ? 100 : 51);
        // The columns give 63 with 64 = 64 and 63 with 66 = 65, and those two give 65. Averaging
        // along the rows first would give 63 and 65, then 64, so the values tell the two orders
        // apart.
        return static_cast<uint8_t>(y == 0 ? 63 : (x % 2 ? 66 : 64));
    });
    CGuardPagedImage half(MakeTraits(k422UYVY, 20, 2, kNoPadding));
    ASSERT_EQ(RunKernel(kKernels[kUYVYHalfWidth], source.GetSpec(), half.GetSpec()), kQVStatusDone);
    EXPECT_EQ(At(half, 0, 9, 1), 63);
    // Pixels 38 and 39 of source row 1 are 64 and 66, so this 65 comes from that row alone. Row 0
    // gives 63 in the same way, which shows that the rows are not mixed.
    EXPECT_EQ(At(half, 1, 9, 3), 65);
    // The mean 75.5 is rounded up.
    EXPECT_EQ(At(half, 1, 9, 0), 76);  // chroma 51, 100
    // The same source now gives one output row, since both directions are halved.
    CGuardPagedImage quarter(MakeTraits(k422UYVY, 20, 1, kNoPadding));
    ASSERT_EQ(RunKernel(kKernels[kUYVYOneFourth], source.GetSpec(), quarter.GetSpec()), kQVStatusDone);
    for (int e = 0; e < 10; ++e) {
        EXPECT_EQ(At(quarter, 0, e, 1), 65) << e;
        EXPECT_EQ(At(quarter, 0, e, 2), 76) << e;
    }
}

// One-fourth chroma of the block 0, 0 over 1, 3 (and 0, 0, 0, 0 over
// 1, 3, 1, 3 at full width): 4:2:2 averages each row's pair first and gives
// 1; 4:4:4 averages each column's two rows first and gives 2.
TEST(PlanarToPackedKernels, OneFourthChromaOrderFollowsTheSourceLayout)
{
    struct Case {
        int kernel;
        uint8_t chroma;
    };
    // Along the rows first, 0, 0 gives 0 and 1, 3 gives 2, which together give 1. Down the columns
    // first, 0 over 1 gives 1 and 0 over 3 gives 2, which together give 2. Rounding up at every
    // step makes the order visible.
    for (const Case& c : {Case{k422OneFourth, 1}, Case{k444OneFourth, 2}}) {
        CGuardPagedImage source(MakeTraits(kKernels[c.kernel].sourceFormat, 4, 2, kNoPadding));
        FillPlanar(source, [](int p, int x, int y) {
            // The values depend on x only through its parity, so the 4:2:2 source with two chroma
            // samples a row and the 4:4:4 source with four hold the same pattern.
            return static_cast<uint8_t>(p == 0 ? 128 : y == 0 ? 0 : x % 2 ? 3 : 1);
        });
        // Two pixels by one row is a single element, so the whole chroma block ends in one Cb and
        // one Cr byte.
        CGuardPagedImage quarter(MakeTraits(k422UYVY, 2, 1, kNoPadding));
        ASSERT_EQ(RunKernel(kKernels[c.kernel], source.GetSpec(), quarter.GetSpec()), kQVStatusDone);
        // Bytes 0 and 2 are Cb and Cr. Both planes were filled alike, so they must agree.
        EXPECT_EQ(At(quarter, 0, 0, 0), c.chroma) << kKernels[c.kernel].name;
        EXPECT_EQ(At(quarter, 0, 0, 2), c.chroma) << kKernels[c.kernel].name;
    }
}

}  // namespace
