/*
 * Checks how CImageBufferSpec places planes in memory and addresses bytes within them. The layout
 * tests work with a made-up base address and compare pointers only, so nothing there may be
 * dereferenced. The fill and pixel tests use guard-paged images instead, where a stray write
 * either faults or shows as lost poison. Expected values follow from the plane geometry: a 4:2:0
 * chroma plane has half the luma columns and rows, and two spare rows are allocated below the
 * picture.
 */
#include "portable-core/imageconversion/CImageBufferSpec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/imageconversion/CGuardPagedImage.h"

namespace {

CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height, uint32_t alignmentBits = 0,
                        uint32_t order = kComponentOrderNormal)
{
    CImageTraits traits;
    traits.mFormat = {format, order};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mAlignmentBits = alignmentBits;
    return traits;
}

// Assigning through the base class reference replaces only the traits, so the plane pointers stay
// as the default constructor left them. The hash test counts on them being null.
CImageBufferSpec MakeSpec(const CImageTraits& traits)
{
    CImageBufferSpec spec;
    static_cast<CImageTraits&>(spec) = traits;
    return spec;
}

// Block layout needs no memory: the base is only an address.
uint8_t* const kBase = reinterpret_cast<uint8_t*>(uintptr_t{0x10000});

TEST(CImageBufferSpec, AssignAdjacentPlanesInComponentOrder)
{
    // The hex digits of the component order, read from the highest, name the planes in memory
    // order: 0x0213 puts plane 2 ahead of plane 1.
    CImageBufferSpec spec = MakeSpec(MakeTraits(k420Planar, 1920, 1080, 0x40004, 0x0213));
    ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(spec, kBase, 0));
    EXPECT_EQ(spec.mPlanes[0], kBase);
    // 1080 rows are rounded up to 1088 and two spare rows make 1090, so plane 0 takes 1920 * 1090
    // bytes and each chroma plane 960 * 545.
    EXPECT_EQ(spec.mPlanes[2], kBase + 1920 * 1090);
    EXPECT_EQ(spec.mPlanes[1], kBase + 1920 * 1090 + 960 * 545);
    EXPECT_EQ(spec.mPlanes[3], nullptr);

    // Block alignment and extra rows as the allocation size has them.
    spec.mFormat.mComponentOrder = 0x0123;
    uint32_t offsets[4];
    // The same alignment and extra sizes go to both calls. Code that allocates by the one and
    // places planes by the other relies on their offsets being equal.
    spec.GetAdjacentAllocationSize(12, 2, 32, offsets);
    ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(spec, kBase, 12, 2, 32));
    for (int plane = 0; plane < 3; ++plane)
        EXPECT_EQ(spec.mPlanes[plane], kBase + offsets[plane]) << plane;
}

TEST(CImageBufferSpec, AssignAdjacentPlanesFailsWithEveryPointerNull)
{
    // Each order repeats a digit and so leaves out at least one of the three planes: 0x0113 never
    // names plane 2.
    for (uint32_t order : {0x0113u, 0x0133u, 0x0003u}) {
        CImageBufferSpec spec = MakeSpec(MakeTraits(k420Planar, 64, 64, 0, order));
        // Starts with non-null pointers, so finding null afterwards proves that the failing call
        // cleared them.
        for (uint8_t*& plane : spec.mPlanes)
            plane = kBase;
        EXPECT_FALSE(CImageBufferSpec::AssignAdjacentPlanes(spec, kBase, 0)) << std::hex << order;
        for (uint8_t* plane : spec.mPlanes)
            EXPECT_EQ(plane, nullptr);
    }
    CImageBufferSpec noBase = MakeSpec(MakeTraits(kBGRA, 64, 64));
    EXPECT_FALSE(CImageBufferSpec::AssignAdjacentPlanes(noBase, nullptr, 0));
    // 40000 * 40000 pixels of 4 bytes are 6.4e9 bytes, more than the 32-bit offsets can hold.
    CImageBufferSpec huge = MakeSpec(MakeTraits(kBGRA, 40000, 40000));
    EXPECT_FALSE(CImageBufferSpec::AssignAdjacentPlanes(huge, kBase, 0));
    EXPECT_EQ(huge.mPlanes[0], nullptr);
    // A format without planes has nothing to place.
    CImageBufferSpec none = MakeSpec(MakeTraits(kInvalidFormat, 64, 64));
    EXPECT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(none, nullptr, 0));
}

TEST(CImageBufferSpec, IsContiguous)
{
    size_t total = 0;
    CImageBufferSpec yv12 = MakeSpec(MakeTraits(k420Planar, 1920, 1080, 0x40004, 0x0213));
    ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(yv12, kBase, 0));
    // In index order plane 1 starts one plane-2 size after the end of plane 0.
    EXPECT_FALSE(CImageBufferSpec::IsContiguous(yv12, &total, 0));

    CImageBufferSpec i420 = MakeSpec(MakeTraits(k420Planar, 1920, 1080, 0x40004));
    ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(i420, kBase, 0));
    EXPECT_TRUE(CImageBufferSpec::IsContiguous(i420, &total, 0));
    // 1920 * 1090 for luma plus twice 960 * 545 for chroma.
    EXPECT_EQ(total, 3139200u);
    EXPECT_TRUE(CImageBufferSpec::IsContiguous(i420, nullptr, 0));

    // Gaps up to the allowed rows of the previous plane.
    i420.mPlanes[1] += 2 * 1920;
    // Plane 1 has moved by 3840 bytes, so only the extra 960 open a gap before plane 2. That
    // leaves two luma rows after plane 0 and one chroma row after plane 1: an allowance of 1 fails
    // on the first gap, 2 accepts both, and the total includes the gaps.
    i420.mPlanes[2] += 2 * 1920 + 960;
    EXPECT_FALSE(CImageBufferSpec::IsContiguous(i420, &total, 1));
    EXPECT_TRUE(CImageBufferSpec::IsContiguous(i420, &total, 2));
    EXPECT_EQ(total, 3139200u + 2 * 1920 + 960);

    // Overlapping or missing planes.
    i420.mPlanes[2] = i420.mPlanes[1];
    // The generous allowance of 100 rows shows that the overlap itself is refused, not the size of
    // a gap.
    EXPECT_FALSE(CImageBufferSpec::IsContiguous(i420, &total, 100));
    i420.mPlanes[2] = nullptr;
    EXPECT_FALSE(CImageBufferSpec::IsContiguous(i420, &total, 100));
}

TEST(CImageBufferSpec, CropToRectMovesThePlanePointers)
{
    CImageBufferSpec spec = MakeSpec(MakeTraits(k420Planar, 1920, 1080, 0x40004));
    ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(spec, kBase, 0));
    const CImageBufferSpec before = spec;
    CImageRect aligned;
    EXPECT_TRUE(CImageBufferSpec::CropToRect(spec, {33, 17, 673, 497}, 4, 1, &aligned));
    // All four edges round down, 33 to 32 and 673 to 672, so the crop moves but keeps its size of
    // 640 x 480.
    EXPECT_EQ(aligned, (CImageRect{32, 16, 672, 496}));
    EXPECT_EQ(spec.mPlanes[0], before.mPlanes[0] + 32 + 16 * 1920);
    // Half the luma offset in both directions: column 16 and row 8 of a plane with 960 bytes a
    // row.
    EXPECT_EQ(spec.mPlanes[1], before.mPlanes[1] + 16 + 8 * 960);
    EXPECT_EQ(spec.mPlanes[2], before.mPlanes[2] + 16 + 8 * 960);
    EXPECT_EQ(spec.mWidth, 640);

    // The whole picture at the origin, or a refused rectangle: nothing moves.
    CImageBufferSpec whole = before;
    // False also means that there was nothing to crop, so a caller cannot take it as a failure
    // alone.
    EXPECT_FALSE(CImageBufferSpec::CropToRect(whole, {0, 0, 1920, 1088}, 0, 0, &aligned));
    EXPECT_TRUE(CImageBufferSpec::IsEqual(whole, before));
    // Preset to a value no crop would give, to show that a refused rectangle leaves the output
    // alone.
    CImageRect untouched{1, 1, 1, 1};
    EXPECT_FALSE(CImageBufferSpec::CropToRect(whole, {-32, 0, 64, 64}, 0, 0, &untouched));
    EXPECT_TRUE(CImageBufferSpec::IsEqual(whole, before));
    EXPECT_EQ(untouched, (CImageRect{1, 1, 1, 1}));
}

TEST(CImageBufferSpec, CroppedPixelsAddressTheSamePlaceAsTheWhole)
{
    CGuardPagedImage image(MakeTraits(k420SemiPlanarUV, 96, 40));
    image.FillRandom(3);
    const CImageBufferSpec whole = image.GetSpec();
    CImageBufferSpec crop = whole;
    // The edges are even already, so alignment does not move them and the offset of 18 and 6 used
    // below is exact.
    ASSERT_TRUE(CImageBufferSpec::CropToRect(crop, {18, 6, 60, 30}, 1, 1, nullptr));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 42; ++x)
            ASSERT_EQ(CImageBufferSpec::GetPixel(crop, x, y), CImageBufferSpec::GetPixel(whole, 18 + x, 6 + y))
                << x << "," << y;
}

TEST(CImageBufferSpec, EqualityAndHashTakeThePointers)
{
    CImageBufferSpec a = MakeSpec(MakeTraits(kBGRA, 64, 64));
    a.mPlanes[0] = kBase;
    CImageBufferSpec b = a;
    EXPECT_TRUE(CImageBufferSpec::IsEqual(a, b));
    EXPECT_EQ(a.GetHash(), b.GetHash());
    b.mPlanes[0] = kBase + 64;
    EXPECT_FALSE(CImageBufferSpec::IsEqual(a, b));
    EXPECT_NE(a.GetHash(), b.GetHash());
    // Pointers beyond the format's planes still count.
    b = a;
    // BGRA has a single plane, so this pointer is never used for pixels, yet it makes the specs
    // differ.
    b.mPlanes[3] = kBase;
    EXPECT_FALSE(CImageBufferSpec::IsEqual(a, b));
    EXPECT_NE(a.GetHash(), b.GetHash());
    // The hash folds the traits' own hash with the eight pointer halves.
    CImageBufferSpec empty = MakeSpec(MakeTraits(kBGRA, 64, 64));
    // With all pointers null, each of the eight halves only rotates the hash left by 5. That is 40
    // bits in all, the same as a rotation by 8 on 32 bits.
    uint32_t expected = empty.CImageTraits::GetHash();
    for (int i = 0; i < 8; ++i)
        expected = (expected << 5) | (expected >> 27);
    EXPECT_EQ(empty.GetHash(), expected);
}

// --- Fills -----------------------------------------------------------------

TEST(CImageBufferSpec, FillPlaneBytesWritesWholeElementsOnly)
{
    // The written count is the byte count rounded down to whole elements, so 400 bytes of 3-byte
    // elements give 399. Sizes other than 1, 2, 3, 4 and 8 write nothing.
    struct Case {
        int elementSize;
        size_t byteCount;
        size_t written;
    };
    const Case cases[] = {{1, 7, 7},  {2, 7, 6},  {2, 1, 0},   {3, 7, 6},   {3, 2, 0},  {4, 7, 4},
                          {4, 3, 0},  {8, 17, 16}, {8, 7, 0},  {5, 20, 0},  {6, 20, 0}, {7, 20, 0},
                          {0, 20, 0}, {3, 400, 399}, {2, 385, 384}, {4, 1000, 1000}};
    const uint64_t value = 0x1122334455667788;
    for (const Case& c : cases) {
        SCOPED_TRACE("element " + std::to_string(c.elementSize) + ", " + std::to_string(c.byteCount) + " bytes");
        // Sixteen more bytes than the fill is told about, to catch a write past the end.
        std::vector<uint8_t> buffer(c.byteCount + 16, 0xEE);
        CImageBufferSpec::FillPlaneBytes(buffer.data(), c.byteCount, c.elementSize, value);
        for (size_t i = 0; i < buffer.size(); ++i) {
            // Elements are stored lowest byte first. For element size 0 nothing is written, so the
            // condition is false at once and the modulo by zero is never evaluated.
            const uint8_t expected =
                i < c.written ? static_cast<uint8_t>(value >> (8 * (i % c.elementSize))) : uint8_t{0xEE};
            ASSERT_EQ(buffer[i], expected) << "byte " << i;
        }
    }
    // A null buffer has to be tolerated even with a byte count above zero.
    CImageBufferSpec::FillPlaneBytes(nullptr, 100, 4, value);
}

struct FillCase {
    const char* name;
    int32_t format;
    int32_t width, height;
    uint64_t color;
    // The element each plane is filled with.
    uint64_t elements[3];
};

// The colour is packed from its low end: plane 0 takes as many bytes as its element has, the next
// plane those above. For NV12, 0xF0E0D0 gives luma 0xD0 and the chroma pair 0xF0E0.
const FillCase kFillCases[] = {
    {"4:2:0 planar", k420Planar, 37, 21, 0x806040, {0x40, 0x60, 0x80}},
    {"4:2:2 planar", k422Planar, 16, 9, 0x0A0B0C, {0x0C, 0x0B, 0x0A}},
    {"NV12", k420SemiPlanarUV, 30, 12, 0xF0E0D0, {0xD0, 0xF0E0, 0}},
    {"UYVY", k422UYVY, 33, 7, 0x10801080, {0x10801080, 0, 0}},
    {"RGB24", kRGB24, 13, 5, 0x332211, {0x332211, 0, 0}},
    {"BGRA", kBGRA, 19, 3, 0xFF102030, {0xFF102030, 0, 0}},
    {"RGB 5-6-5", kRGB565, 9, 4, 0xF81F, {0xF81F, 0, 0}},
    {"P010", k420SemiPlanarUV16, 20, 10, 0x333322221111, {0x1111, 0x33332222, 0}},
    {"RGBA64", kRGBA64, 7, 3, 0x4444333322221111, {0x4444333322221111, 0, 0}},
};

TEST(CImageBufferSpec, FillWithColorFillsEveryPlaneInsideItsGuards)
{
    for (const FillCase& c : kFillCases) {
        for (int offset : {-1, 0, 7}) {
            SCOPED_TRACE(std::string(c.name) + " start offset " + std::to_string(offset));
            CGuardPagedImage::Options options;
            options.mStartOffsetMod16 = offset;
            options.mRowPadding = offset == 7 ? 6 : 0;
            CGuardPagedImage image(MakeTraits(c.format, c.width, c.height), options);
            CImageBufferSpec& spec = image.GetSpec();
            ASSERT_TRUE(CImageBufferSpec::FillWithColor(spec, c.color));
            for (int plane = 0; plane < GetPlaneCount(c.format); ++plane) {
                const int bytes = GetBytesPerElement(c.format, plane);
                const size_t size = image.GetPlaneSize(plane);
                // Runs over the whole allocation, spare rows and padding included. The index
                // counts from the start of the plane, so the expected pattern continues across row
                // ends and does not restart on each row.
                for (size_t i = 0; i < size; ++i)
                    ASSERT_EQ(image.GetPlane(plane)[i], static_cast<uint8_t>(c.elements[plane] >> (8 * (i % bytes))))
                        << "plane " << plane << " byte " << i;
            }
            // Nothing before or after any plane.
            const CImageRect everything{0, 0, 1e6, 1e6};
            EXPECT_EQ(image.DescribeLostPoison(everything), "");
        }
    }
}

TEST(CImageBufferSpec, FillsAnswerFalseOnANullPlane)
{
    CGuardPagedImage image(MakeTraits(k420Planar, 16, 16));
    // A copy, so that clearing its pointer leaves the image able to reach its own planes.
    CImageBufferSpec spec = image.GetSpec();
    spec.mPlanes[1] = nullptr;
    EXPECT_FALSE(CImageBufferSpec::FillWithColor(spec, 0x808010));
    // The planes before the null one are filled, those after it are not.
    EXPECT_EQ(image.GetPlane(0)[0], 0x10);
    EXPECT_EQ(image.GetPlane(2)[0], CGuardPagedImage::kPoison);
    EXPECT_FALSE(CImageBufferSpec::FillPlane(spec, 0, 1));
    // Index 4 lies past the last of the four plane pointers and has to be refused before it is
    // used.
    EXPECT_FALSE(CImageBufferSpec::FillPlane(spec, 0, 4));
    EXPECT_FALSE(CImageBufferSpec::FillRect(spec, 0, 0, 0, 4, 4));
    // A null plane does not hinder filling another one. The value here is the element itself, not
    // a packed colour.
    EXPECT_TRUE(CImageBufferSpec::FillPlane(spec, 0x77, 2));
    EXPECT_EQ(image.GetPlane(2)[image.GetPlaneSize(2) - 1], 0x77);
}

TEST(CImageBufferSpec, FillPlaneWithExtraRowsAndColumns)
{
    // Extra rows and columns widen the fill as they widen the block.
    CImageTraits traits = MakeTraits(kLuma8, 16, 4);
    traits.mPlaneAllocWidth[0] = 32;
    traits.mPlaneAllocHeight[0] = 8;
    CGuardPagedImage image(traits);
    CImageBufferSpec& spec = image.GetSpec();
    // The memory is 32 x 8, but the spec now claims 16 x 4. Four extra rows and 16 extra columns
    // bring the fill back to 32 * 8 = 256 bytes.
    spec.mPlaneAllocWidth[0] = 16;
    spec.mPlaneAllocHeight[0] = 4;
    ASSERT_TRUE(CImageBufferSpec::FillPlane(spec, 0x42, 0, 4, 16));
    EXPECT_EQ(image.DescribeLostPoison(CImageRect{0, 0, 32, 8}), "");
    for (size_t i = 0; i < 32 * 8; ++i)
        ASSERT_EQ(image.GetPlane(0)[i], 0x42) << i;
}

TEST(CImageBufferSpec, FillRectWritesOnlyTheRectangle)
{
    struct Case {
        int32_t format;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {kBGRA, 3, 2, 11, 7},        {k420Planar, 4, 2, 20, 10},      {k420Planar, 5, 3, 17, 9},
        {k420SemiPlanarUV, 6, 0, 30, 20}, {k422UYVY, 2, 1, 12, 5},     {kRGB24, 0, 0, 1, 1},
        {k420SemiPlanarUV16, 2, 2, 10, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        CGuardPagedImage image(MakeTraits(c.format, 32, 20));
        CImageBufferSpec& spec = image.GetSpec();
        ASSERT_TRUE(CImageBufferSpec::FillRect(spec, 0x1234567890ABCDEF, c.x0, c.y0, c.x1, c.y1));
        EXPECT_EQ(image.DescribeLostPoison(CImageRect{double(c.x0), double(c.y0), double(c.x1), double(c.y1)}), "");
        // Every pixel strictly inside reads back the colour's planes.
        const uint64_t expected = [&] {
            // The colour has more bits than most of these formats store, so a round trip through
            // one pixel tells what should read back.
            CGuardPagedImage probe(MakeTraits(c.format, 2, 2));
            CImageBufferSpec::PutPixel(probe.GetSpec(), 0x1234567890ABCDEF, 0, 0);
            return CImageBufferSpec::GetPixel(probe.GetSpec(), 0, 0);
        }();
        for (int y = c.y0; y < c.y1; ++y)
            for (int x = c.x0 + 1; x < c.x1 - 1; ++x)
                ASSERT_EQ(CImageBufferSpec::GetPixel(spec, x, y), expected) << x << "," << y;
    }
}

TEST(CImageBufferSpec, FillRectClipsAndToleratesEmptyRectangles)
{
    CGuardPagedImage image(MakeTraits(k420Planar, 31, 9));
    CImageBufferSpec& spec = image.GetSpec();
    // x1 <= x0 or y1 <= y0: nothing, but true.
    EXPECT_TRUE(CImageBufferSpec::FillRect(spec, 0, 10, 2, 10, 8));
    // Reversed edges count as empty; they are not swapped.
    EXPECT_TRUE(CImageBufferSpec::FillRect(spec, 0, 10, 2, 4, 8));
    EXPECT_TRUE(CImageBufferSpec::FillRect(spec, 0, 0, 5, 30, 5));
    EXPECT_EQ(image.DescribeLostPoison(), "");
    // Far beyond every edge: only the planes are written, all of them.
    EXPECT_TRUE(CImageBufferSpec::FillRect(spec, 0x102030, -1000, -1000, 100000, 100000));
    EXPECT_EQ(image.DescribeLostPoison(CImageRect{0, 0, 1e6, 1e6}), "");
    for (int plane = 0; plane < 3; ++plane)
        for (size_t i = 0; i < image.GetPlaneSize(plane); ++i)
            ASSERT_NE(image.GetPlane(plane)[i], CGuardPagedImage::kPoison) << plane << " " << i;
}

// --- Pixels ----------------------------------------------------------------

TEST(CImageBufferSpec, PutAndGetPixelPackThePlanes)
{
    struct Case {
        const char* name;
        int32_t format;
        uint64_t put;
        uint64_t got;
    };
    const Case cases[] = {
        // Missing component slots up to the fourth read as all ones.
        {"4:2:0", k420Planar, 0x00302010, 0xFF302010},
        {"NV21", k420SemiPlanarVU, 0x00302010, 0xFF302010},
        {"UYVY", k422UYVY, 0x40302010, 0x40302010},
        {"RGB24", kRGB24, 0x00332211, 0xFF332211},
        {"BGRA", kBGRA, 0x44332211, 0x44332211},
        {"RGB 5-6-5 keeps its 16-bit element", kRGB565, 0x00ABCDEF, 0xFF00CDEF},
        {"luma", kLuma8, 0x7F, 0xFFFFFF7F},
        {"P010", k420SemiPlanarUV16, 0x0000333322221111, 0xFFFF333322221111},
        {"RGBA64", kRGBA64, 0x4444333322221111, 0x4444333322221111},
        {"no planes", kInvalidFormat, 0x11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGuardPagedImage image(MakeTraits(c.format, 8, 4));
        CImageBufferSpec& spec = image.GetSpec();
        // The pixel is at an odd column, so in subsampled formats it lies in the second half of
        // its chroma element. Slots are 8 bits wide, or 16 for P010 and RGBA64, which is why a
        // missing fourth one reads as 0xFF or 0xFFFF.
        CImageBufferSpec::PutPixel(spec, c.put, 3, 1);
        EXPECT_EQ(CImageBufferSpec::GetPixel(spec, 3, 1), c.got);
    }
}

TEST(CImageBufferSpec, PixelAddressingOfSubsampledPlanes)
{
    CGuardPagedImage image(MakeTraits(k420Planar, 8, 4));
    CImageBufferSpec& spec = image.GetSpec();
    CImageBufferSpec::PutPixel(spec, 0x302010, 5, 3);
    // Pixel (5, 3) halves and rounds down to chroma element (2, 1), the one that (4, 2) maps to as
    // well.
    const int64_t lumaRow = spec.GetPlaneRowBytes(0);
    const int64_t chromaRow = spec.GetPlaneRowBytes(1);
    EXPECT_EQ(image.GetPlane(0)[3 * lumaRow + 5], 0x10);
    EXPECT_EQ(image.GetPlane(1)[1 * chromaRow + 2], 0x20);
    EXPECT_EQ(image.GetPlane(2)[1 * chromaRow + 2], 0x30);
    // The neighbour sharing the chroma element reads the same chroma.
    EXPECT_EQ(CImageBufferSpec::GetPixel(spec, 4, 2) & 0xFFFF00, 0x302000u);
}

TEST(CImageBufferSpec, PixelsOutsideThePlanesAreNeitherWrittenNorRead)
{
    CGuardPagedImage image(MakeTraits(k420Planar, 8, 4));
    CImageBufferSpec& spec = image.GetSpec();
    // Rows 0 to 5 exist (two spare rows); the chroma planes hold 3 rows.
    const int outside[][2] = {{-1, 0}, {0, -1}, {8, 0}, {0, 6}, {100000, 3}, {3, 100000}, {INT32_MIN, INT32_MIN}};
    for (const auto& point : outside) {
        CImageBufferSpec::PutPixel(spec, 0x302010, point[0], point[1]);
        // The three components read as zero here; only the fourth slot, which this format lacks,
        // still reads as ones.
        EXPECT_EQ(CImageBufferSpec::GetPixel(spec, point[0], point[1]), 0xFF000000u) << point[0] << "," << point[1];
    }
    EXPECT_EQ(image.DescribeLostPoison(), "");
    // The spare rows are inside the allocation.
    CImageBufferSpec::PutPixel(spec, 0x302010, 7, 5);
    // The last pixel of the last spare row maps to chroma element (3, 2), in the last of the three
    // chroma rows.
    EXPECT_EQ(CImageBufferSpec::GetPixel(spec, 7, 5), 0xFF302010u);
}

}  // namespace
