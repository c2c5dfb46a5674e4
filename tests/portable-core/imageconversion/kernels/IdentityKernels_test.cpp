// Copies into a buffer of the same format.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/PlaneRegionCheck.h"

namespace {

using KernelLevelTable::kNoPadding;
using KernelLevelTable::MakeTraits;
using PlaneRegionCheck::Written;

enum class Geometry { kFull, kHalfHeight, kHalfWidth, kOneFourth };

// Source bytes of a group that the halving copies average pairwise.
int64_t Group(int32_t format, int plane) { return 2 * GetBytesPerElement(format, plane); }

PlaneRegionCheck::WrittenFunction WrittenFor(int32_t format, Geometry geometry)
{
    return [format, geometry](int p, int32_t w, int32_t h) {
        const int64_t bytes = int64_t{QVKernelFrame::GetPlaneElements(format, p, w)} * GetBytesPerElement(format, p);
        const int64_t rows = QVKernelFrame::GetPlaneRows(format, p, h);
        const int64_t group = Group(format, p);
        const int64_t halfBytes = bytes / group * (group / 2);
        switch (geometry) {
        case Geometry::kFull:
            return Written{bytes, rows};
        case Geometry::kHalfHeight:
            return Written{bytes, rows / 2};
        case Geometry::kHalfWidth:
            return Written{halfBytes, rows};
        case Geometry::kOneFourth:
            return Written{halfBytes, rows / 2};
        }
        return Written{};
    };
}

struct Copy {
    const char* name;
    ConverterFunction function;
    Geometry geometry;
};

const Copy kCopies[] = {
    {"Scalar_Identity", &Scalar_Identity, Geometry::kFull},
    {"VU_Identity8_Deint", &VU_Identity8_Deint, Geometry::kFull},
    {"Scalar_Identity8_HalfHeight", &Scalar_Identity8_HalfHeight, Geometry::kHalfHeight},
    {"Scalar_Identity8_HalfWidth", &Scalar_Identity8_HalfWidth, Geometry::kHalfWidth},
    {"Scalar_Identity8_OneFourth", &Scalar_Identity8_OneFourth, Geometry::kOneFourth},
};

TEST(IdentityKernels, EveryVariantEqualsTheReferenceInEveryLayout)
{
    for (const Copy& copy : kCopies)
        for (int32_t format : {k420Planar, k444Planar, k420SemiPlanarVU, k422UYVY, k422YUYV, kBGRA, kRGB565, kLuma8}) {
            const std::string name = std::string(copy.name) + " format " + std::to_string(format);
            const bool halfWidth = copy.geometry == Geometry::kHalfWidth || copy.geometry == Geometry::kOneFourth;
            const bool halfHeight = copy.geometry == Geometry::kHalfHeight || copy.geometry == Geometry::kOneFourth;
            PlaneRegionCheck::CheckEveryVariant({name.c_str(), copy.function, format, format, halfWidth, halfHeight,
                                                 kQVStatusDone, WrittenFor(format, copy.geometry)});
        }
    // The plain copy serves formats of any component width.
    for (int32_t format : {k420SemiPlanarUV16, kRGBA64, kRGB24})
        PlaneRegionCheck::CheckEveryVariant({"Scalar_Identity", &Scalar_Identity, format, format, false, false,
                                             kQVStatusDone, WrittenFor(format, Geometry::kFull)});
}

uint8_t& At(const CGuardPagedImage& image, int plane, int x, int y)
{
    return image.GetPlane(plane)[y * image.GetSpec().GetPlaneRowBytes(plane) + x];
}

// Whether rows x bytes of plane p agree in the two images.
bool SameRows(const CGuardPagedImage& a, const CGuardPagedImage& b, int plane, int bytes, int rows)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < bytes; ++x)
            if (At(a, plane, x, y) != At(b, plane, x, y))
                return false;
    return true;
}

int32_t RunCopy(ConverterFunction function, CGuardPagedImage& source, CGuardPagedImage& destination)
{
    return KernelLevelTable::RunKernel({"", function, 0, 0, false, false, 0}, source.GetSpec(), destination.GetSpec());
}

TEST(IdentityKernels, HalfWidthOfAUYVYGroup)
{
    CGuardPagedImage source(MakeTraits(k422UYVY, 4, 1, kNoPadding));
    const uint8_t group[8] = {10, 20, 30, 41, 50, 60, 70, 81};
    std::copy(group, group + 8, source.GetPlane(0));
    CGuardPagedImage destination(MakeTraits(k422UYVY, 2, 1, kNoPadding));
    ASSERT_EQ(RunCopy(&Scalar_Identity8_HalfWidth, source, destination), kQVStatusDone);
    EXPECT_EQ(std::vector<uint8_t>(destination.GetPlane(0), destination.GetPlane(0) + 4),
              (std::vector<uint8_t>{30, 31, 50, 71}));
}

TEST(IdentityKernels, HalvingCopiesOfThreeByteElementsFail)
{
    for (ConverterFunction function : {&Scalar_Identity8_HalfWidth, &Scalar_Identity8_OneFourth}) {
        CGuardPagedImage source(MakeTraits(kRGB24, 8, 4, kNoPadding));
        CGuardPagedImage destination(MakeTraits(kRGB24, 4, 2, kNoPadding));
        destination.Poison();
        EXPECT_EQ(RunCopy(function, source, destination), kQVStatusFailed);
        EXPECT_EQ(destination.DescribeLostPoison(), "");
    }
}

// A 2 x 2 block with top row 0, 1 and bottom row 0, 0 gives 1 in the body
// (rows, then columns, each rounded up) and 0 in the tail (the four rounded
// together). How much of a 40-byte row is body follows the row operation the
// alignment of the rows and pitches picks: OneFourthRows1Aligned takes whole
// 16-byte blocks, OneFourthRows1AlignedOutput and OneFourthRows1 whole
// 8-byte blocks (the latter when the destination allows 4-byte stores).
TEST(IdentityKernels, OneFourthBodyAndTailRoundDifferently)
{
    const struct Case {
        const char* operation;
        int sourceOffset;
        int destinationOffset;
        int bodyPixels;  // of the 20 written
    } cases[] = {
        {"OneFourthRows1Aligned", 0, 0, 16},
        {"OneFourthRows1AlignedOutput", 1, 0, 20},
        {"OneFourthRows1, 4-byte destination", 0, 4, 20},
        {"OneFourthRows1, odd destination", 0, 1, 0},
    };
    const int32_t sourcePadding[3] = {4, 0, 0};       // 48-byte pitch
    const int32_t destinationPadding[3] = {6, 0, 0};  // 32-byte pitch
    for (const Case& c : cases) {
        CGuardPagedImage source(MakeTraits(kLuma8, 40, 2, sourcePadding), {c.sourceOffset, 0});
        for (int x = 0; x < 40; ++x) {
            source.GetPlane(0)[x] = x & 1;
            source.GetPlane(0)[48 + x] = 0;
        }
        CGuardPagedImage destination(MakeTraits(kLuma8, 20, 1, destinationPadding), {c.destinationOffset, 0});
        ASSERT_EQ(RunCopy(&Scalar_Identity8_OneFourth, source, destination), kQVStatusDone);
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(destination.GetPlane(0)[x], x < c.bodyPixels ? 1 : 0) << c.operation << " pixel " << x;
    }
}

TEST(IdentityKernels, RowAndPlaneEdges)
{
    // A 31-byte row is copied whole.
    CGuardPagedImage narrow(MakeTraits(kLuma8, 31, 3, kNoPadding));
    narrow.FillRandom(1);
    CGuardPagedImage narrowCopy(MakeTraits(kLuma8, 31, 3, kNoPadding));
    ASSERT_EQ(RunCopy(&Scalar_Identity, narrow, narrowCopy), kQVStatusDone);
    EXPECT_TRUE(SameRows(narrow, narrowCopy, 0, 31, 3));
    // Deinterlacing: one row unchanged; two rows blended with each other.
    CGuardPagedImage two(MakeTraits(kLuma8, 1, 2, kNoPadding));
    At(two, 0, 0, 0) = 10;
    At(two, 0, 0, 1) = 101;
    CGuardPagedImage blended(MakeTraits(kLuma8, 1, 2, kNoPadding));
    ASSERT_EQ(RunCopy(&VU_Identity8_Deint, two, blended), kQVStatusDone);
    EXPECT_EQ(At(blended, 0, 0, 0), 33);  // avg(avg(10, 101), 10)
    EXPECT_EQ(At(blended, 0, 0, 1), 79);  // avg(avg(10, 101), 101)
    CGuardPagedImage one(MakeTraits(kLuma8, 5, 1, kNoPadding));
    one.FillRandom(2);
    CGuardPagedImage oneCopy(MakeTraits(kLuma8, 5, 1, kNoPadding));
    ASSERT_EQ(RunCopy(&VU_Identity8_Deint, one, oneCopy), kQVStatusDone);
    EXPECT_TRUE(SameRows(one, oneCopy, 0, 5, 1));
    // Half height of 5 rows writes 2; of 1 row none. Half width of 7 bytes
    // writes 3.
    for (int32_t rows : {5, 1}) {
        CGuardPagedImage tall(MakeTraits(kLuma8, 16, rows, kNoPadding));
        std::fill(tall.GetPlane(0), tall.GetPlane(0) + tall.GetPlaneSize(0), 7);
        CGuardPagedImage halved(MakeTraits(kLuma8, 16, 3, kNoPadding));
        halved.Poison();
        ASSERT_EQ(RunCopy(&Scalar_Identity8_HalfHeight, tall, halved), kQVStatusDone);
        EXPECT_EQ(halved.CountLostPoison({0, 0, 16, static_cast<double>(rows / 2)}), 0u) << rows;
        EXPECT_EQ(std::count(halved.GetPlane(0), halved.GetPlane(0) + 48, 7), 16 * (rows / 2)) << rows;
    }
    CGuardPagedImage seven(MakeTraits(kLuma8, 7, 1, kNoPadding));
    std::fill(seven.GetPlane(0), seven.GetPlane(0) + seven.GetPlaneSize(0), 7);
    CGuardPagedImage sevenHalved(MakeTraits(kLuma8, 4, 1, kNoPadding));
    sevenHalved.Poison();
    ASSERT_EQ(RunCopy(&Scalar_Identity8_HalfWidth, seven, sevenHalved), kQVStatusDone);
    EXPECT_EQ(std::count(sevenHalved.GetPlane(0), sevenHalved.GetPlane(0) + 4, 7), 3);
}

// With "Slow-memory" set and a scratch buffer, aligned rows pass through the
// scratch and unaligned ones are read directly; both arrive intact, and the
// scratch is never written past one row.
TEST(IdentityKernels, SlowSourcesArriveIntact)
{
    for (int offset : {0, 5}) {
        CGuardPagedImage source(MakeTraits(k420Planar, 100, 6, kNoPadding), {offset, 0});
        source.FillRandom(4);
        std::vector<uint8_t> scratch(100 + 64, 0xEE);
        source.GetSpec().mFlags |= kImageFlagSlowMemory;
        source.GetSpec().mPlanes[3] = scratch.data();
        CGuardPagedImage destination(MakeTraits(k420Planar, 100, 6, kNoPadding));
        ASSERT_EQ(RunCopy(&Scalar_Identity, source, destination), kQVStatusDone);
        for (int p = 0; p < 3; ++p)
            EXPECT_TRUE(SameRows(source, destination, p, p ? 50 : 100, p ? 3 : 6)) << offset << " plane " << p;
        EXPECT_EQ(scratch[100], 0xEE);
    }
}

}  // namespace
