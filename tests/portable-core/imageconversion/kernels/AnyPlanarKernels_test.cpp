// Between 4:2:0, 4:2:2 and 4:4:4 planar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/PlaneRegionCheck.h"

namespace {

using KernelLevelTable::kNoPadding;
using KernelLevelTable::MakeTraits;
using PlaneRegionCheck::Written;

// What the kernel writes of plane p: the destination plane's shape, halved
// axes rounded down.
PlaneRegionCheck::WrittenFunction WrittenFor(int32_t from, int32_t to)
{
    return [from, to](int p, int32_t w, int32_t h) {
        const int64_t sourceBytes = QVKernelFrame::GetPlaneElements(from, p, w);
        const int64_t sourceRows = QVKernelFrame::GetPlaneRows(from, p, h);
        Written written{QVKernelFrame::GetPlaneElements(to, p, w), QVKernelFrame::GetPlaneRows(to, p, h)};
        if (GetHorizontalShift(to, p) > GetHorizontalShift(from, p))
            written.bytes = sourceBytes / 2;
        if (GetVerticalShift(to, p) > GetVerticalShift(from, p))
            written.rows = sourceRows / 2;
        return written;
    };
}

TEST(AnyPlanarKernels, EveryVariantOfEveryDirectionEqualsTheReference)
{
    const int32_t formats[] = {k420Planar, k422Planar, k444Planar};
    std::vector<std::string> names;
    for (int32_t from : formats)
        for (int32_t to : formats)
            if (from != to) {
                const std::string name = "VU_AnyPlanar_AnyPlanar " + std::to_string(from) + " to " + std::to_string(to);
                PlaneRegionCheck::CheckEveryVariant(
                    {name.c_str(), &VU_AnyPlanar_AnyPlanar, from, to, false, false, kQVStatusDone, WrittenFor(from, to)});
            }
}

int32_t RunAnyPlanar(CGuardPagedImage& source, CGuardPagedImage& destination)
{
    return KernelLevelTable::RunKernel({"", &VU_AnyPlanar_AnyPlanar, 0, 0, false, false, 0}, source.GetSpec(),
                                       destination.GetSpec());
}

std::vector<uint8_t> Row(const CGuardPagedImage& image, int plane, int y, int bytes)
{
    const uint8_t* row = image.GetPlane(plane) + y * image.GetSpec().GetPlaneRowBytes(plane);
    return {row, row + bytes};
}

void SetRow(CGuardPagedImage& image, int plane, int y, const std::vector<uint8_t>& bytes)
{
    std::copy(bytes.begin(), bytes.end(), image.GetPlane(plane) + y * image.GetSpec().GetPlaneRowBytes(plane));
}

// 4:2:0 to 4:2:2 of 64 x 4: luma copied; chroma rows 0, 0, 1, 1 from source
// chroma rows 0 and 1.
TEST(AnyPlanarKernels, RowsAreDoubled)
{
    CGuardPagedImage source(MakeTraits(k420Planar, 64, 4, kNoPadding));
    source.FillRandom(5);
    CGuardPagedImage destination(MakeTraits(k422Planar, 64, 4, kNoPadding));
    ASSERT_EQ(RunAnyPlanar(source, destination), kQVStatusDone);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(Row(destination, 0, y, 64), Row(source, 0, y, 64));
        for (int p = 1; p < 3; ++p)
            EXPECT_EQ(Row(destination, p, y, 32), Row(source, p, y / 2, 32));
    }
}

TEST(AnyPlanarKernels, ChromaValues)
{
    // 4:4:4 to 4:2:0: 10, 11 over 20, 21 gives 16.
    CGuardPagedImage full(MakeTraits(k444Planar, 2, 2, kNoPadding));
    for (int p = 0; p < 3; ++p) {
        SetRow(full, p, 0, {10, 11});
        SetRow(full, p, 1, {20, 21});
    }
    CGuardPagedImage quarter(MakeTraits(k420Planar, 2, 2, kNoPadding));
    ASSERT_EQ(RunAnyPlanar(full, quarter), kQVStatusDone);
    EXPECT_EQ(quarter.GetPlane(1)[0], 16);
    EXPECT_EQ(quarter.GetPlane(2)[0], 16);
    // 4:2:2 to 4:4:4: 1, 2, 3 becomes 1, 1, 2, 2, 3, 3.
    CGuardPagedImage half(MakeTraits(k422Planar, 6, 1, kNoPadding));
    SetRow(half, 1, 0, {1, 2, 3});
    CGuardPagedImage doubled(MakeTraits(k444Planar, 6, 1, kNoPadding));
    ASSERT_EQ(RunAnyPlanar(half, doubled), kQVStatusDone);
    EXPECT_EQ(Row(doubled, 1, 0, 6), (std::vector<uint8_t>{1, 1, 2, 2, 3, 3}));
}

// The bytes after the last whole unit are converted: 4:4:4 to 4:2:2 of 40
// pixels gives all 20 chroma bytes, and 4:2:0 to 4:2:2 of 8 pixels (chroma
// rows of 4 bytes) writes its chroma planes.
TEST(AnyPlanarKernels, RowsShorterThanOneUnitAndTheirTailsAreConverted)
{
    CGuardPagedImage wide(MakeTraits(k444Planar, 40, 2, kNoPadding));
    wide.FillRandom(8);
    CGuardPagedImage narrowed(MakeTraits(k422Planar, 40, 2, kNoPadding));
    narrowed.Poison();
    ASSERT_EQ(RunAnyPlanar(wide, narrowed), kQVStatusDone);
    const std::vector<uint8_t> u = Row(wide, 1, 1, 40);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(narrowed.GetPlane(1)[20 + x], (u[2 * x] + u[2 * x + 1] + 1) / 2) << x;
    CGuardPagedImage small(MakeTraits(k420Planar, 8, 2, kNoPadding));
    small.FillRandom(9);
    CGuardPagedImage taller(MakeTraits(k422Planar, 8, 2, kNoPadding));
    ASSERT_EQ(RunAnyPlanar(small, taller), kQVStatusDone);
    EXPECT_EQ(Row(taller, 2, 1, 4), Row(small, 2, 0, 4));
    EXPECT_EQ(Row(taller, 0, 1, 8), Row(small, 0, 1, 8));
}

// A plane relation other than a factor of two per axis fails, and so does a
// plane of 2-byte elements (the chroma pairs of format 12), whose bytes would
// otherwise be filled as samples.
TEST(AnyPlanarKernels, AnUnsupportedPlaneRelationFails)
{
    CGuardPagedImage source(MakeTraits(k420Planar, 16, 4, kNoPadding));
    CGuardPagedImage destination(MakeTraits(k420SemiPlanarUV, 16, 4, kNoPadding));
    EXPECT_EQ(RunAnyPlanar(source, destination), kQVStatusFailed);
}

// A plane without a pointer is skipped before its shape is looked at: into
// a one-plane luma format the luma is copied and the call succeeds.
TEST(AnyPlanarKernels, APlaneWithoutAPointerIsSkippedWhateverItsShape)
{
    CGuardPagedImage source(MakeTraits(k420Planar, 16, 4, kNoPadding));
    source.FillRandom(11);
    CGuardPagedImage destination(MakeTraits(kLuma8, 16, 4, kNoPadding));
    ASSERT_EQ(RunAnyPlanar(source, destination), kQVStatusDone);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(Row(destination, 0, y, 16), Row(source, 0, y, 16)) << y;
}

}  // namespace
