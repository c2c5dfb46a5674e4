/*
 * Checks the description of a picture's memory layout: row lengths, row counts, allocation sizes
 * and a hash are derived from format, size, alignment, flags and geometry. Stored or forced plane
 * sizes override the derived ones, and many tests turn on that difference. Further tests match two
 * descriptions by rule, merge or transpose them, and resolve decoder overscan and geometry ahead
 * of a crop. The last group runs the match rules and the rectangle type on plain values. Most
 * tests change a copy of a valid description and compare it with the original.
 */
#include "portable-core/imageconversion/CImageTraits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "portable-core/imageconversion/GetAlignedPlaneRect.h"

namespace {

// The alignment bits hold two powers of two, the width's exponent in the low half and the height's
// in the high half. With 0x40004 both sides round up to 16, so 1080 rows become 1088.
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

// Size, alignment, flags, geometry and order in; row lengths, row counts,
// row bytes, effective size, allocation size (alignment bits 0) and hash out.
// The expected values were worked out from the layout and hash rules by a
// separate reference, not by this code.
struct TraitsCase {
    const char* name;
    int32_t format;
    uint32_t order;
    int32_t width, height;
    uint32_t alignmentBits;
    uint32_t flags;
    uint8_t geometryMode;
    // Margins in the order left, top, right, bottom; fractions are allowed.
    CImageRect overscan;
    // One value serves for the planes together, because lengths and counts are kept in
    // full-picture pixels. The halving of chroma planes appears only in the row bytes and the
    // allocation size.
    int32_t rowLength;
    // Two spare rows come on top of the aligned height, so 1088 gives 1090. A height of 0 gets
    // none.
    int32_t rowCount;
    // Entries past the format's plane count are 0 and are not compared.
    int64_t rowBytes[3];
    int32_t effectiveWidth, effectiveHeight;
    // For the first case this is 1920 * 1090 for luma plus twice 960 * 545 for chroma, or 3139200.
    // 0xFFFFFFFF stands for a refused layout.
    uint32_t allocationSize;
    uint32_t hash;
};

// Decoder overscan trims both sides by the smaller margin, rounded down to the step. Margins of
// 50.5 and 60 at half width trim 32 from each side, so the aligned 1904 becomes (1904 - 64) / 2 =
// 920. The align-to-64 flag then lifts the row length to 928, while the effective width stays 920.
const TraitsCase kTraitsCases[] = {
    {"1080p 4:2:0 aligned to 16", 1, 0x0123, 1920, 1080, 0x40004, 0, 0, {}, 1920, 1090, {1920, 960, 960}, 1920,
     1088, 3139200, 0x9c3b7507},
    {"YV12 order: same size, other hash", 1, 0x0213, 1920, 1080, 0x40004, 0, 0, {}, 1920, 1090, {1920, 960, 960},
     1920, 1088, 3139200, 0x9c3bb107},
    {"repeated plane in the order", 1, 0x0113, 1920, 1080, 0x40004, 0, 0, {}, 1920, 1090, {1920, 960, 960}, 1920,
     1088, 0xFFFFFFFF, 0x9c3b7107},
    {"plane beyond the plane count", 1, 0x0133, 1920, 1080, 0x40004, 0, 0, {}, 1920, 1090, {1920, 960, 960}, 1920,
     1088, 0xFFFFFFFF, 0x9c3b7907},
    {"align-to-64 rounds to 32 pixels; one row aligned to 16", 7, 0x0123, 1000, 1, 0x40004, kImageFlagAlignTo64, 0,
     {}, 1024, 18, {4096, 0, 0}, 1008, 16, 73728, 0x0dbb755d},
    {"UYVY, two pixels an element", 4, 0x0123, 1366, 768, 0, 0, 0, {}, 1366, 770, {2732, 0, 0}, 1366, 768, 2103640,
     0xaafb6512},
    {"NV12: chroma rows halved", 12, 0x0123, 1280, 720, 0, 0, 0, {}, 1280, 722, {1280, 1280, 0}, 1280, 720, 1386240,
     0x883b6532},
    {"4:2:2: chroma rows not halved", 2, 0x0123, 33, 17, 0x1, 0, 0, {}, 34, 19, {34, 17, 17}, 34, 17, 1292,
     0x90db6509},
    {"16-bit semi-planar", 17, 0x0123, 64, 32, 0, 0, 0, {}, 64, 34, {128, 128, 0}, 64, 32, 6528, 0x983b64c5},
    {"height 0: no spare rows", 3, 0x0123, 16, 0, 0, 0, 0, {}, 16, 0, {16, 16, 16}, 16, 0, 0, 0x823b650d},
    {"any format: no planes", 0, 0x0123, 640, 480, 0, 0, 0, {}, 0, 0, {0, 0, 0}, 640, 480, 0, 0xc03b6501},
    {"invalid format: no planes", 20, 0x0123, 640, 480, 0, 0, 0, {}, 0, 0, {0, 0, 0}, 640, 480, 0, 0xc03b64d1},
    {"one-fourth geometry halves both", 1, 0x0123, 1920, 1080, 0, 0, kOneFourth, {}, 960, 542, {960, 480, 480},
     960, 540, 780480, 0x8c3b650e},
    {"decoder overscan trimmed in 16-pixel steps", 1, 0x0123, 1920, 1088, 0, kImageFlagDecoderOverscan, 0,
     {32, 16, 32, 24}, 1856, 1058, {1856, 928, 928}, 1856, 1056, 2945472, 0x99e4f169},
    {"decoder overscan at half width trims in 32-pixel steps", 16, 0x0123, 1900, 1080, 0x40004,
     kImageFlagDecoderOverscan | kImageFlagAlignTo64, kHalfWidth, {50.5, 0, 60, 8}, 928, 1090, {1856, 0, 0}, 920,
     1088, 2023040, 0xa2f59511},
    {"alpha level and slow memory carried in the flags", 7, 0x0123, 720, 480, 0, 0xFF00 | kImageFlagSlowMemory, 0,
     {}, 720, 482, {2880, 0, 0}, 720, 480, 1388160, 0xca5b459d},
};

TEST(CImageTraits, DerivedLayoutAndHashTable)
{
    for (const TraitsCase& c : kTraitsCases) {
        SCOPED_TRACE(c.name);
        CImageTraits traits = MakeTraits(c.format, c.width, c.height, c.alignmentBits, c.order);
        traits.mFlags = c.flags;
        traits.mGeometry.mGeometryMode = c.geometryMode;
        traits.mGeometry.mOverscan = c.overscan;
        // Formats without planes give 0 here, so for them only the effective size, allocation size
        // and hash are checked.
        const int planes = GetPlaneCount(c.format);
        for (int plane = 0; plane < planes; ++plane) {
            EXPECT_EQ(traits.GetPlaneAllocWidth(plane), c.rowLength) << "plane " << plane;
            EXPECT_EQ(traits.GetPlaneAllocHeight(plane), c.rowCount) << "plane " << plane;
            EXPECT_EQ(traits.GetPlaneRowBytes(plane), c.rowBytes[plane]) << "plane " << plane;
        }
        EXPECT_EQ(traits.GetEffectiveWidth(), c.effectiveWidth);
        EXPECT_EQ(traits.GetEffectiveHeight(), c.effectiveHeight);
        EXPECT_EQ(traits.GetAdjacentAllocationSize(0), c.allocationSize);
        EXPECT_EQ(traits.GetHash(), c.hash);
    }
}

TEST(CImageTraits, AdjacentAllocationOffsetsFollowTheComponentOrder)
{
    CImageTraits yv12 = MakeTraits(k420Planar, 1920, 1080, 0x40004, 0x0213);
    // Filled with 7 so that entries the call leaves alone can be recognised afterwards.
    uint32_t offsets[4] = {7, 7, 7, 7};
    EXPECT_EQ(yv12.GetAdjacentAllocationSize(0, 0, 0, offsets), 3139200u);
    EXPECT_EQ(offsets[0], 0u);
    // Offsets are indexed by plane number, not by position in memory. Order 0x0213 places plane 2
    // straight after luma and plane 1 behind it.
    EXPECT_EQ(offsets[2], 1920u * 1090);
    EXPECT_EQ(offsets[1], 1920u * 1090 + 960 * 545);
    EXPECT_EQ(offsets[3], 7u);

    // Each plane rounded up to the block alignment.
    CImageTraits nv12 = MakeTraits(k420SemiPlanarUV, 1280, 720);
    // A block alignment of 12 bits rounds each plane up to 4096 bytes. Luma needs 1280 * 722 =
    // 924160 and takes 925696; chroma needs 462080 and takes 462848.
    EXPECT_EQ(nv12.GetAdjacentAllocationSize(12, 0, 0, offsets), 925696u + 462848u);
    EXPECT_EQ(offsets[1], 925696u);

    // Extra columns and rows widen every plane before its shifts.
    CImageTraits small = MakeTraits(k420Planar, 16, 16);
    // The extra rows come before the extra columns in the argument list. The 16 x 16 picture grows
    // to 32 columns and 16 + 2 spare + 2 extra = 20 rows, and each chroma plane takes half of
    // both.
    EXPECT_EQ(small.GetAdjacentAllocationSize(0, 2, 16), 32u * 20 + 2 * (16u * 10));

    // An invalid order leaves the offsets alone.
    uint32_t untouched[4] = {1, 2, 3, 4};
    // Plane 2 is named twice and plane 1 not at all, so no layout can be given.
    yv12.mFormat.mComponentOrder = 0x0223;
    EXPECT_EQ(yv12.GetAdjacentAllocationSize(0, 0, 0, untouched), 0xFFFFFFFFu);
    EXPECT_EQ(untouched[1], 2u);
}

TEST(CImageTraits, AllocationBeyondThirtyTwoBitsIsRefused)
{
    // 40000 x 40000 BGRA is 6.4 GB: the size would wrap to a small block.
    EXPECT_EQ(MakeTraits(kBGRA, 40000, 40000).GetAdjacentAllocationSize(0), 0xFFFFFFFFu);
    CImageTraits negative = MakeTraits(kBGRA, 64, 64);
    // A stored entry of 0 means unset, but a negative one counts as stored and replaces the
    // derived 64. It must be refused instead of wrapping to a huge unsigned size.
    negative.mPlaneAllocWidth[0] = -64;
    EXPECT_EQ(negative.GetAdjacentAllocationSize(0), 0xFFFFFFFFu);
    EXPECT_EQ(negative.GetPlaneByteSize(0), -1);
}

TEST(CImageTraits, ForcedAndStoredSizesTakePrecedence)
{
    CImageTraits traits = MakeTraits(k420Planar, 1920, 1080);
    // Stored sizes are in full-picture pixels even for chroma, so 2048 here means rows of 1024
    // bytes, and the 1200 below means 600 rows. The two spare rows are not added to a stored
    // height.
    traits.mPlaneAllocWidth[1] = 2048;
    traits.mPlaneAllocHeight[2] = 1200;
    EXPECT_EQ(traits.GetPlaneAllocWidth(0), 1920);
    EXPECT_EQ(traits.GetPlaneAllocWidth(1), 2048);
    EXPECT_EQ(traits.GetPlaneRowBytes(1), 1024);
    EXPECT_EQ(traits.GetPlaneAllocHeight(2), 1200);
    EXPECT_EQ(traits.GetPlaneRowCount(2), 600);
    // Forced sizes outrank both the stored entries and the derived values, and they hold for the
    // three planes alike.
    traits.mGeometry.mForcedAllocWidth = 4096;
    traits.mGeometry.mForcedAllocHeight = 64;
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(traits.GetPlaneAllocWidth(plane), 4096);
        EXPECT_EQ(traits.GetPlaneAllocHeight(plane), 64);
    }
    // The effective size ignores them.
    EXPECT_EQ(traits.GetEffectiveWidth(), 1920);
    EXPECT_EQ(traits.GetEffectiveHeight(), 1080);
    EXPECT_EQ(traits.GetPlaneAllocRect(1), (CImageRect{0, 0, 4096, 64}));
}

TEST(CImageTraits, DamagedMarginsNeverReachAnUndefinedConversion)
{
    CImageTraits traits = MakeTraits(k420Planar, 64, 64);
    traits.mFlags = kImageFlagDecoderOverscan;
    // Converting NaN, infinity or an out-of-range double to an integer is undefined in C++, so the
    // margins have to be clamped before the conversion.
    for (double margin : {std::nan(""), 1e300, -1e300, std::numeric_limits<double>::infinity()}) {
        traits.mGeometry.mOverscan = {margin, margin, margin, margin};
        // Answers are whatever the clamped arithmetic gives; nothing traps.
        (void)traits.GetPlaneAllocWidth(0);
        (void)traits.GetPlaneAllocHeight(0);
        (void)GetAlignedPlaneRect(traits);
    }
    // A NaN margin counts as no trim, so the width stays at 64.
    traits.mGeometry.mOverscan = {std::nan(""), 0, 0, 0};
    EXPECT_EQ(traits.GetPlaneAllocWidth(0), 64);
}

TEST(CImageTraits, AlphaLevelReducedToTheComponentWidth)
{
    CImageTraits traits = MakeTraits(kBGRA, 8, 8);
    // The level sits in bits 8 to 23. An 8-bit format takes its upper byte, 0xAB, a 16-bit format
    // takes the whole 0xABCD, and an invalid format yields 0.
    traits.mFlags = 0xABCD00;
    EXPECT_EQ(traits.GetAlphaLevel(), 0xABu);
    traits.mFormat.mPixelFormat = kRGBA64;
    EXPECT_EQ(traits.GetAlphaLevel(), 0xABCDu);
    traits.mFormat.mPixelFormat = kInvalidFormat;
    EXPECT_EQ(traits.GetAlphaLevel(), 0u);
}

// --- Matching --------------------------------------------------------------

TEST(CImageTraits, MatchRulePositions)
{
    // The two sides differ in format and in size, so a match under kMatchAlways can only come from
    // the rule and not from the data.
    const CImageTraits a = MakeTraits(k420Planar, 1920, 1080);
    CImageTraits b = MakeTraits(kBGRA, 1280, 720);
    // Rule {0, 0, 0} compares only flags, deinterlacing and geometry.
    EXPECT_TRUE(a.Matches(b, {kMatchAlways, kMatchAlways, kMatchAlways}));
    // The three positions govern the format, the picture size and the plane sizes. Each one alone
    // is enough to fail the match.
    EXPECT_FALSE(a.Matches(b, {kMatchNever, kMatchAlways, kMatchAlways}));
    EXPECT_FALSE(a.Matches(b, {kMatchAlways, kMatchNever, kMatchAlways}));
    EXPECT_FALSE(a.Matches(b, {kMatchAlways, kMatchAlways, kMatchNever}));
    // Never in the plane position only fails formats that have planes.
    const CImageTraits none = MakeTraits(kAnyFormat, 1920, 1080);
    EXPECT_TRUE(none.Matches(b, {kMatchAlways, kMatchAlways, kMatchNever}));
    EXPECT_FALSE(a.Matches(b, {kMatchExact, kMatchAlways, kMatchAlways}));
    // An unspecified format of the other side matches under Contains.
    b.mFormat.mPixelFormat = kAnyFormat;
    // Contains accepts the open format on the other side, while Exact in the next check still
    // compares it literally.
    EXPECT_TRUE(a.Matches(b, {kMatchContains, kMatchAlways, kMatchAlways}));
    EXPECT_FALSE(a.Matches(b, {kMatchExact, kMatchAlways, kMatchAlways}));
}

TEST(CImageTraits, MatchIgnoresComponentOrderAndTheFlagsItShould)
{
    const CImageMatchRule exact{kMatchExact, kMatchExact, kMatchExact};
    const CImageTraits a = MakeTraits(k420Planar, 1920, 1080);
    CImageTraits b = a;
    b.mFormat.mComponentOrder = 0x0213;
    EXPECT_TRUE(a.Matches(b, exact));
    // Equality leaves the component order out but the hash includes it. Two descriptions that
    // compare equal can therefore hash differently, so differing hashes do not prove inequality.
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_NE(a.GetHash(), b.GetHash());

    // Decoder overscan and slow memory are never compared; align-to-64 is.
    b = a;
    b.mFlags = kImageFlagDecoderOverscan | kImageFlagSlowMemory;
    EXPECT_TRUE(a.Matches(b, exact));
    b.mFlags = kImageFlagAlignTo64;
    EXPECT_FALSE(a.Matches(b, exact));

    // The alpha level counts only for the formats with alpha.
    b = a;
    // This flag value changes the alpha level alone, which a planar YUV format has no use for. The
    // same bits make two BGRA descriptions differ below.
    b.mFlags = 0xFF00;
    EXPECT_TRUE(a.Matches(b, exact));
    CImageTraits bgra = MakeTraits(kBGRA, 64, 64);
    CImageTraits opaque = bgra;
    opaque.mFlags = 0xFF00;
    EXPECT_FALSE(bgra.Matches(opaque, exact));
}

TEST(CImageTraits, MatchComparesDeinterlacingGeometryAndColour)
{
    const CImageMatchRule exact{kMatchExact, kMatchExact, kMatchExact};
    const CImageTraits a = MakeTraits(k420Planar, 1920, 1080);

    CImageTraits b = a;
    b.mDeinterlace.mHDMode = CDeinterlaceMode::kAdaptive;
    EXPECT_FALSE(a.Matches(b, exact));

    b = a;
    b.mGeometry.mOverscan.mTop = 1;
    EXPECT_FALSE(a.Matches(b, exact));

    // Forced sizes only count when both sides force one; the plane sizes
    // still see the difference unless their rule allows it.
    b = a;
    // Only one side forces a width, so the geometry comparison passes. Under Exact the row lengths
    // 2048 and 1920 still differ and fail the plane sizes.
    b.mGeometry.mForcedAllocWidth = 2048;
    EXPECT_TRUE(a.Matches(b, {kMatchExact, kMatchExact, kMatchAlways}));
    EXPECT_FALSE(a.Matches(b, exact));
    CImageTraits forced = a;
    forced.mGeometry.mForcedAllocWidth = 4096;
    // Both sides force a width now, 4096 against 2048. That fails in the geometry comparison,
    // which kMatchAlways for the plane sizes does not switch off.
    EXPECT_FALSE(forced.Matches(b, {kMatchExact, kMatchExact, kMatchAlways}));

    // The reserved byte is ignored by matching, not by equality or hash.
    b = a;
    b.mGeometry.mGeometryReserved = 9;
    EXPECT_TRUE(a.Matches(b, exact));
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_NE(a.GetHash(), b.GetHash());
    b.mGeometry.mGeometryReserved = 0;
    b.mGeometry.mVerticallyFlipped = 1;
    EXPECT_FALSE(a.Matches(b, exact));

    // Colour specs match through their own rule: any matches every spec.
    b = a;
    // The wildcard spec matches even under an exact rule, because the three rule positions do not
    // govern colour.
    b.mGeometry.mColorSpec = CColorSpec(CColorSpec::kColorSpecAny);
    EXPECT_TRUE(a.Matches(b, exact));
    b.mGeometry.mColorSpec = CColorSpec(0x01010105);
    EXPECT_FALSE(a.Matches(b, exact));
}

TEST(CImageTraits, MatchPictureAndPlaneSizes)
{
    const CImageTraits big = MakeTraits(kBGRA, 1920, 1080);
    const CImageTraits small = MakeTraits(kBGRA, 1280, 720);
    const CImageTraits unsized = MakeTraits(kBGRA, 0, 0);
    // For sizes, Contains means that this picture is at least as large as the other. Swapping the
    // sides therefore fails unless the rule becomes kMatchContainedIn.
    EXPECT_TRUE(big.Matches(small, {kMatchExact, kMatchContains, kMatchContains}));
    EXPECT_FALSE(small.Matches(big, {kMatchExact, kMatchContains, kMatchContains}));
    EXPECT_TRUE(small.Matches(big, {kMatchExact, kMatchContainedIn, kMatchContainedIn}));
    // An unsized other side is unspecified: it matches everything but Exact.
    EXPECT_TRUE(big.Matches(unsized, {kMatchExact, kMatchContains, kMatchContains}));
    EXPECT_FALSE(big.Matches(unsized, {kMatchExact, kMatchExact, kMatchContains}));
    // FirstUnset looks at the side the call is made on: no size of its own lets it match, while
    // the sized picture in the next check fails because the sizes differ.
    EXPECT_TRUE(unsized.Matches(big, {kMatchExact, kMatchFirstUnset, kMatchFirstUnset}));
    EXPECT_FALSE(big.Matches(small, {kMatchExact, kMatchFirstUnset, kMatchAlways}));

    CImageTraits wide = big;
    wide.mPixelAspectRatio = 2;
    EXPECT_FALSE(wide.Matches(big, {kMatchExact, kMatchExact, kMatchExact}));
    // The pixel aspect ratio follows the format's position in the rule, not the size's. The other
    // side keeps its default ratio, which Contains accepts and Exact does not.
    EXPECT_TRUE(wide.Matches(big, {kMatchContains, kMatchExact, kMatchExact}));
}

TEST(CImageTraits, EqualityComparesStoredPlaneEntriesOfTheFormatOnly)
{
    const CImageTraits a = MakeTraits(kBGRA, 64, 64);
    CImageTraits b = a;
    b.mPlaneAllocWidth[2] = 99;  // BGRA has no plane 2
    EXPECT_TRUE(a.IsEqual(b));
    // Equality compares what is stored, not what the getters answer. Both sides report a row
    // length of 64 here, yet they are unequal.
    b.mPlaneAllocWidth[0] = 64;  // same value as derived, but stored
    EXPECT_FALSE(a.IsEqual(b));
    b = a;
    b.mPixelAspectRatio = 1.0;
    EXPECT_FALSE(a.IsEqual(b));
    b = a;
    // Rounding 64 to a multiple of 2 changes nothing in the layout, but the alignment bits are
    // compared as they stand.
    b.mAlignmentBits = 0x10001;
    EXPECT_FALSE(a.IsEqual(b));
}

// --- Override, fill, transpose ---------------------------------------------

TEST(CImageTraits, OverrideTakesWhatTheOtherSpecifies)
{
    CImageTraits traits = MakeTraits(k420Planar, 1920, 1080);
    traits.mFlags = kImageFlagDecoderOverscan | kImageFlagAlignTo64;
    traits.mGeometry.mOverscan = {8, 8, 8, 8};

    // Its width is left open and its height is set, so the override has to decide for each
    // dimension separately.
    CImageTraits other = MakeTraits(kBGRA, 0, 720, 0, 0x0123);
    other.mFlags = kImageFlagSlowMemory | 0xFF00;
    other.mDeinterlace = {CDeinterlaceMode::kWeave, CDeinterlaceMode::kAdaptive};
    other.mPixelAspectRatio = 1.5;
    traits.Override(other);

    EXPECT_EQ(traits.mFormat.mPixelFormat, kBGRA);
    EXPECT_EQ(traits.mWidth, 1920);
    EXPECT_EQ(traits.mHeight, 720);
    // Other's derived row length (its width is 0) is 0 and not stored; its
    // row count is.
    EXPECT_EQ(traits.mPlaneAllocWidth[0], 0);
    // The other side's derived count, 720 + 2 spare rows, becomes a stored entry. From then on it
    // takes precedence over what the new height would derive.
    EXPECT_EQ(traits.mPlaneAllocHeight[0], 722);
    // Decoder overscan and slow memory stay ours, every other flag is theirs.
    EXPECT_EQ(traits.mFlags, kImageFlagDecoderOverscan | 0xFF00u);
    EXPECT_EQ(traits.mDeinterlace, other.mDeinterlace);
    EXPECT_EQ(traits.mPixelAspectRatio, 1.5);
    EXPECT_EQ(traits.mGeometry.mOverscan, (CImageRect{8, 8, 8, 8}));

    // An unspecified format keeps ours.
    other.mFormat = {kAnyFormat, 0x0213};
    traits.Override(other);
    EXPECT_EQ(traits.mFormat.mPixelFormat, kBGRA);
    // Format and component order travel together. The order 0x0213 came with an unspecified
    // format, so it is ignored too.
    EXPECT_EQ(traits.mFormat.mComponentOrder, 0x0123u);
}

TEST(CImageTraits, FillUnspecifiedOnlyFillsWhatIsOpen)
{
    // Format and width are open but the height is set, so 480 has to survive the other side's 360.
    CImageTraits open = MakeTraits(kAnyFormat, 0, 480);
    CImageTraits other = MakeTraits(k420Planar, 640, 360, 0, 0x0213);
    other.mFlags = kImageFlagAlignTo64;
    open.mFlags = kImageFlagSlowMemory;
    open.FillUnspecified(other);
    // Compared as a whole, so the component order 0x0213 must arrive together with the pixel
    // format.
    EXPECT_EQ(open.mFormat, other.mFormat);
    EXPECT_EQ(open.mWidth, 640);
    EXPECT_EQ(open.mHeight, 480);
    // Our own derived sizes are no longer 0, so nothing is stored.
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(open.mPlaneAllocWidth[plane], 0);
        EXPECT_EQ(open.mPlaneAllocHeight[plane], 0);
    }
    // Flags are not filled in: the other side's align-to-64 does not arrive, and our own flag
    // stays.
    EXPECT_EQ(open.mFlags, kImageFlagSlowMemory);

    // With no size of our own, the other's plane sizes are taken.
    CImageTraits sizeless = MakeTraits(k420Planar, 0, 0);
    // Neither side has a size, so the derived plane sizes are 0 and there is nothing to store.
    sizeless.FillUnspecified(MakeTraits(kBGRA, 0, 0));
    EXPECT_EQ(sizeless.mPlaneAllocWidth[0], 0);
    CImageTraits planesOnly = MakeTraits(k420Planar, 0, 0);
    CImageTraits sized = MakeTraits(k420Planar, 0, 0);
    sized.mGeometry.mForcedAllocWidth = 256;
    sized.mGeometry.mForcedAllocHeight = 64;
    planesOnly.mWidth = 0;
    planesOnly.FillUnspecified(sized);
    // Our own derived sizes are 0, so the forced sizes the other side reports for its planes are
    // stored as ours, down to the last plane.
    EXPECT_EQ(planesOnly.mPlaneAllocWidth[2], 256);
    EXPECT_EQ(planesOnly.mPlaneAllocHeight[2], 64);
}

TEST(CImageTraits, CopyTransposedSwapsTheAxes)
{
    // The two alignment exponents differ on purpose, 4 for the width and 3 for the height, so that
    // a missing swap would show.
    CImageTraits source = MakeTraits(k420Planar, 1920, 1080, 0x30004);
    source.mGeometry.mOverscan = {1, 2, 3, 4};
    source.mGeometry.mForcedAllocWidth = 2048;
    source.mGeometry.mForcedAllocHeight = 1100;
    source.mPlaneAllocWidth[1] = 100;
    source.mPlaneAllocHeight[1] = 200;
    source.mPixelAspectRatio = 2.0;
    source.mFlags = kImageFlagAlignTo64;

    CImageTraits destination = MakeTraits(kBGRA, 0, 0);
    destination.mGeometry.mGeometryMode = kHalfWidth;
    CImageTraits::CopyTransposed(destination, source, true);
    // Left trades places with top, and right with bottom; the margins are swapped, not turned.
    EXPECT_EQ(destination.mGeometry.mOverscan, (CImageRect{2, 1, 4, 3}));
    EXPECT_EQ(destination.mGeometry.mForcedAllocWidth, 1100);
    EXPECT_EQ(destination.mGeometry.mForcedAllocHeight, 2048);
    EXPECT_EQ(destination.mWidth, 1080);
    EXPECT_EQ(destination.mHeight, 1920);
    EXPECT_EQ(destination.mPlaneAllocWidth[1], 200);
    EXPECT_EQ(destination.mPlaneAllocHeight[1], 100);
    EXPECT_EQ(destination.mAlignmentBits, 0x40003u);
    // Swapping the axes inverts the ratio, so 2.0 becomes 0.5. A ratio of 0 has no inverse and has
    // to be passed through.
    EXPECT_EQ(destination.mPixelAspectRatio, 0.5);
    // Format, flags and the geometry mode are the destination's own.
    EXPECT_EQ(destination.mFormat.mPixelFormat, kBGRA);
    EXPECT_EQ(destination.mFlags, 0u);
    EXPECT_EQ(destination.mGeometry.mGeometryMode, kHalfWidth);

    // In place, and a ratio of 0 stays 0.
    source.mPixelAspectRatio = 0;
    // Source and destination are the same object here, so both members of a swapped pair must be
    // read before either is written.
    CImageTraits::CopyTransposed(source, source, true);
    EXPECT_EQ(source.mWidth, 1080);
    EXPECT_EQ(source.mGeometry.mOverscan, (CImageRect{2, 1, 4, 3}));
    EXPECT_EQ(source.mPixelAspectRatio, 0.0);

    CImageTraits plain = MakeTraits(kBGRA, 0, 0);
    // With the last argument false the values are copied without a swap, so width and alignment
    // arrive as the source has them.
    CImageTraits::CopyTransposed(plain, destination, false);
    EXPECT_EQ(plain.mWidth, 1080);
    EXPECT_EQ(plain.mAlignmentBits, 0x40003u);
}

// --- Overscan, geometry and crops --------------------------------------------

TEST(GetAlignedPlaneRect, MarginsInsideTheTrimmedAllocation)
{
    CImageTraits traits = MakeTraits(k422YUYV, 1900, 1080, 0x40004);
    traits.mGeometry.mOverscan = {50.5, 20, 60, 8};
    // Without decoder overscan: the alignment padding joins right and bottom.
    EXPECT_EQ(GetAlignedPlaneRect(traits), (CImageRect{50.5, 20, 64, 16}));
    traits.mGeometry.mGeometryMode = kHalfHeight;
    EXPECT_EQ(GetAlignedPlaneRect(traits), (CImageRect{50.5, 10, 64, 8}));

    // With it, the symmetric trim comes off first: 16-pixel steps ...
    traits.mFlags = kImageFlagDecoderOverscan;
    traits.mGeometry.mGeometryMode = kNormalGeometry;
    // The trim works on the padded margins. The smaller horizontal one, 50.5, rounds down to 48
    // and leaves 2.5 and 16; the smaller vertical one, 16, leaves 4 and 0.
    EXPECT_EQ(GetAlignedPlaneRect(traits), (CImageRect{2.5, 4, 16, 0}));
    // ... and 32 horizontally when the width is halved.
    traits.mGeometry.mGeometryMode = kHalfWidth;
    const CImageRect halved = GetAlignedPlaneRect(traits);
    // A step of 32 trims only 32 from each side, leaving 18.5 and 32, which are then halved to
    // 9.25 and 16.
    EXPECT_EQ(halved, (CImageRect{9.25, 4, 16, 0}));
    CImageRect out;
    GetAlignedPlaneRect(out, traits);
    EXPECT_EQ(out, halved);
    // The margins fit the trimmed allocation the traits derive.
    EXPECT_EQ(traits.GetEffectiveWidth(), (1904 - 2 * 32) / 2);
}

TEST(CImageTraits, ResolveDecoderOverscanOnlyWhenFlagged)
{
    CImageTraits traits = MakeTraits(k420Planar, 1920, 1088);
    traits.mGeometry.mOverscan = {32, 16, 32, 24};
    CImageTraits unflagged = traits;
    // Without the flag the margins are an ordinary crop, so the call must leave the description
    // alone.
    unflagged.ResolveDecoderOverscan();
    EXPECT_TRUE(unflagged.IsEqual(traits));

    traits.mFlags = kImageFlagDecoderOverscan | kImageFlagAlignTo64;
    traits.ResolveDecoderOverscan();
    // The trim is symmetric: 32 comes off left and right, and 16 off top and bottom. The uneven 8
    // at the bottom stays as a margin.
    EXPECT_EQ(traits.mGeometry.mOverscan, (CImageRect{0, 0, 0, 8}));
    // The flag is cleared once the trim is resolved, so a second call cannot take the margins off
    // again.
    EXPECT_EQ(traits.mFlags, kImageFlagAlignTo64);
}

TEST(CImageTraits, BakeGeometryHalvesByTheMode)
{
    CImageTraits traits = MakeTraits(k420Planar, 1921, 1081, 0x40004);
    traits.mGeometry.mOverscan = {10, 20, 30, 40};
    traits.mGeometry.mGeometryMode = kOneFourth;
    traits.mGeometry.mGeometryReserved = 5;
    traits.mGeometry.mVerticallyFlipped = 1;
    traits.mAlignmentBits |= 0x100;  // bits beside the alignment are cleared
    traits.BakeGeometry();
    // Integer halving drops the odd pixel: 1921 becomes 960 and 1081 becomes 540.
    EXPECT_EQ(traits.mWidth, 960);
    EXPECT_EQ(traits.mHeight, 540);
    EXPECT_EQ(traits.mGeometry.mOverscan, (CImageRect{5, 10, 15, 20}));
    // Each exponent falls by one, since a halved size needs only half the alignment: 16 becomes 8
    // on both axes.
    EXPECT_EQ(traits.mAlignmentBits, 0x30003u);
    // Resetting the mode keeps a later call from halving the picture again. The reserved byte and
    // the flip are no part of the halving and stay.
    EXPECT_EQ(traits.mGeometry.mGeometryMode, kNormalGeometry);
    EXPECT_EQ(traits.mGeometry.mGeometryReserved, 5);
    EXPECT_EQ(traits.mGeometry.mVerticallyFlipped, 1);

    CImageTraits drop = MakeTraits(k420Planar, 1920, 1080);
    drop.mGeometry.mGeometryMode = kDropTopField;
    drop.BakeGeometry();
    EXPECT_EQ(drop.mWidth, 1920);
    EXPECT_EQ(drop.mHeight, 540);
    // An exponent of 0 stays 0; it must not drop below that or borrow from the neighbouring half.
    EXPECT_EQ(drop.mAlignmentBits, 0u);

    CImageTraits normal = MakeTraits(k420Planar, 1921, 1081, 0x40004);
    const CImageTraits before = normal;
    normal.BakeGeometry();
    EXPECT_TRUE(normal.IsEqual(before));
}

TEST(CImageTraits, CropToRectDescribesTheSubPicture)
{
    CImageTraits traits = MakeTraits(k420Planar, 1920, 1080, 0x40004);
    CImageRect aligned;
    // The two numbers are exponents for the origin, here steps of 16 across and 2 down. The origin
    // moves from (33, 17) back to (32, 16), and the rectangle moves with it, so its 640 x 480 size
    // is kept.
    EXPECT_TRUE(traits.CropToRect({33, 17, 673, 497}, 4, 1, &aligned));
    EXPECT_EQ(aligned, (CImageRect{32, 16, 672, 496}));
    EXPECT_EQ(traits.mWidth, 640);
    EXPECT_EQ(traits.mHeight, 480);
    // Alignment is cleared because rounding the cropped size up again would describe pixels
    // outside the crop.
    EXPECT_EQ(traits.mAlignmentBits, 0u);
    // Row lengths are frozen at the allocation's; row counts follow the crop.
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(traits.GetPlaneAllocWidth(plane), 1920);
        EXPECT_EQ(traits.mPlaneAllocHeight[plane], 0);
        EXPECT_EQ(traits.GetPlaneAllocHeight(plane), 482);
    }

    // The same width at the origin: a shorter picture, nothing moved.
    CImageTraits top = MakeTraits(k420Planar, 1920, 1080, 0x40004);
    // False does not mean failure: the height did change. The whole-picture crop and the refused
    // crops return false as well, so a caller cannot tell these cases apart by the result alone.
    EXPECT_FALSE(top.CropToRect({0, 0, 1920, 540}, 0, 0, &aligned));
    EXPECT_EQ(top.mHeight, 540);
    // The derived length is still right for an unchanged width, so no row length needs to be
    // stored.
    EXPECT_EQ(top.mPlaneAllocWidth[0], 0);
}

// A crop describes the rows of the buffer as it is laid out: baking a
// halving geometry and resolving the decoder's overscan change what the
// traits would derive, never the row length.
TEST(CImageTraits, CropToRectKeepsTheRowLengthsOfTheLayout)
{
    struct Case {
        const char* what;
        CImageTraits traits;
        CImageRect rect;
    };
    // Takes the traits by value and returns the altered copy, so each table row gets its own.
    auto with = [](CImageTraits traits, uint8_t geometryMode, uint32_t flags, CImageRect overscan) {
        traits.mGeometry.mGeometryMode = geometryMode;
        traits.mFlags = flags;
        traits.mGeometry.mOverscan = overscan;
        return traits;
    };
    // In the first case 417 pads to 420, and half of that is a row of 210 pixels. Baking first
    // would give 417 / 2 = 208, already aligned to 2, and each row would start at the wrong place.
    // The row length must therefore be taken before the geometry is baked.
    const Case cases[] = {
        {"half width of a width padded to 4", with(MakeTraits(kBGRA, 417, 122, 2), kHalfWidth, 0, {}),
         {0, 0, 100, 50}},
        {"one fourth, the same width from an origin", with(MakeTraits(k420Planar, 417, 122, 2), kOneFourth, 0, {}),
         {0, 8, 208, 50}},
        {"decoder overscan trimmed from the allocation",
         with(MakeTraits(k420Planar, 1920, 1088, 0x40004), kNormalGeometry, kImageFlagDecoderOverscan, {16, 0, 16, 8}),
         {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImageTraits cropped = c.traits;
        // The aligned rectangle is optional, so null is accepted for it.
        cropped.CropToRect(c.rect, 0, 0, nullptr);
        for (int plane = 0; plane < GetPlaneCount(c.traits.mFormat.mPixelFormat); ++plane)
            EXPECT_EQ(cropped.GetPlaneRowBytes(plane), c.traits.GetPlaneRowBytes(plane)) << "plane " << plane;
    }
}

TEST(CImageTraits, CropToTheWholePictureChangesNothing)
{
    CImageTraits traits = MakeTraits(k420Planar, 1920, 1080, 0x40004);
    const CImageTraits before = traits;
    CImageRect aligned;
    // The effective height is the aligned 1088.
    EXPECT_FALSE(traits.CropToRect({0, 0, 1920, 1088}, 4, 4, &aligned));
    EXPECT_TRUE(traits.IsEqual(before));
    // The rectangle is still written when nothing changes, unlike after a refusal, which leaves
    // the caller's value as it was.
    EXPECT_EQ(aligned, (CImageRect{0, 0, 1920, 1088}));
}

TEST(CImageTraits, CropOutsideThePictureIsRefused)
{
    // Each rectangle breaks one rule, some by a single pixel. NaN makes ordinary comparisons
    // false, so the check has to demand valid edges rather than look for invalid ones.
    const CImageRect refused[] = {
        {-16, 0, 100, 100},      // before the picture
        {0, 0, 1921, 100},       // beyond its width
        {1900, 0, 1940, 10},     // running off the right edge
        {0, 1000, 100, 1100},    // off the bottom
        {100, 100, 50, 200},     // negative width
        {std::nan(""), 0, 10, 10},
    };
    for (const CImageRect& rect : refused) {
        CImageTraits traits = MakeTraits(kBGRA, 1920, 1080);
        const CImageTraits before = traits;
        // The 7s reveal any write to the output after a refusal, and the traits must be untouched
        // too.
        CImageRect aligned{7, 7, 7, 7};
        EXPECT_FALSE(traits.CropToRect(rect, 0, 0, &aligned)) << rect.mLeft << "," << rect.mTop;
        EXPECT_TRUE(traits.IsEqual(before));
        EXPECT_EQ(aligned, (CImageRect{7, 7, 7, 7}));
    }
}

TEST(CImageTraits, CropResolvesDecoderOverscanAndGeometryFirst)
{
    CImageTraits traits = MakeTraits(k420Planar, 1920, 1080);
    traits.mGeometry.mGeometryMode = kHalfHeight;
    traits.mGeometry.mOverscan = {0, 8, 0, 8};
    ASSERT_EQ(traits.GetEffectiveHeight(), 540);
    // The rectangle is given in the halved picture, 540 rows high, not in the 1080 rows described
    // before. Its 200 rows become the new height.
    EXPECT_TRUE(traits.CropToRect({0, 100, 1920, 300}, 0, 0, nullptr));
    EXPECT_EQ(traits.mGeometry.mGeometryMode, kNormalGeometry);
    // The margins are halved along with the height, from 8 to 4.
    EXPECT_EQ(traits.mGeometry.mOverscan, (CImageRect{0, 4, 0, 4}));
    EXPECT_EQ(traits.mWidth, 1920);
    EXPECT_EQ(traits.mHeight, 200);
}

// --- Match rules -------------------------------------------------------------

TEST(EvaluateMatchRule, EveryCodeOnIntegersBitsRealsAndRects)
{
    // The rule is applied to two values, with the expected answer last. For plain numbers Contains
    // holds when they are equal or the second is unspecified; a larger first value is not enough.
    struct Case {
        int32_t rule;
        int64_t a, b;
        bool integer;
    };
    // Unspecified is 0.
    const Case integers[] = {
        {kMatchAlways, 1, 2, true},      {kMatchNever, 1, 1, false},       {kMatchExact, 3, 3, true},
        {kMatchExact, 3, 0, false},      {3, 3, 3, true},                  {3, 3, 0, true},
        {3, 3, 4, false},                {kMatchContains, 3, 0, true},     {kMatchContains, 3, 4, false},
        {kMatchFirstUnset, 0, 4, true},  {kMatchFirstUnset, 3, 4, false},  {kMatchFirstUnsetOrContains, 0, 4, true},
        {kMatchFirstUnsetOrContainedIn, 5, 4, false},                      {11, 3, 4, false},
        {-1, 3, 4, false},
    };
    // Codes outside the known range, such as 11 and -1, must answer no match.
    for (const Case& c : integers)
        EXPECT_EQ(EvaluateMatchRule(c.rule, c.a, c.b, 0), c.integer) << c.rule << " " << c.a << " " << c.b;
    // A different unspecified value.
    EXPECT_TRUE(EvaluateMatchRule(kMatchContains, 3, -1, -1));
    EXPECT_TRUE(EvaluateMatchRuleReal(kMatchIntersects, 1.5, 0, 0));
    EXPECT_FALSE(EvaluateMatchRuleReal(kMatchIntersects, 1.5, 2.5, 0));
    EXPECT_TRUE(EvaluateMatchRuleReal(kMatchFirstUnsetOrIntersects, 0, 2.5, 0));

    // For bits, Contains asks that the second set lie wholly within the first: 0b0110 is inside
    // 0b1110 but not the other way round. Intersects needs one shared bit, such as 0b0100 below.
    EXPECT_TRUE(EvaluateMatchRuleBits(kMatchContains, 0b1110, 0b0110));
    EXPECT_FALSE(EvaluateMatchRuleBits(kMatchContains, 0b0110, 0b1110));
    EXPECT_TRUE(EvaluateMatchRuleBits(kMatchIntersects, 0b0110, 0b1100));
    EXPECT_FALSE(EvaluateMatchRuleBits(kMatchIntersects, 0b0011, 0b1100));
    EXPECT_TRUE(EvaluateMatchRuleBits(kMatchContainedIn, 0b0110, 0b1110));
    EXPECT_TRUE(EvaluateMatchRuleBits(kMatchFirstUnsetOrContainedIn, 0, 0b1110));
    // A second side of 0 counts as unspecified, so this matches although 0b0110 is no subset of 0.
    EXPECT_TRUE(EvaluateMatchRuleBits(kMatchContainedIn, 0b0110, 0));

    const CImageRect outer{0, 0, 100, 100};
    // It touches the outer rectangle's left and right edges, so containment has to include shared
    // edges.
    const CImageRect inner{0, 10, 100, 50};
    const CImageRect beside{200, 0, 300, 100};
    const CImageRect apart{200, 200, 300, 300};
    EXPECT_TRUE(EvaluateMatchRuleRect(kMatchContains, outer, inner));
    EXPECT_FALSE(EvaluateMatchRuleRect(kMatchContains, inner, outer));
    EXPECT_TRUE(EvaluateMatchRuleRect(kMatchContainedIn, inner, outer));
    // An empty second rectangle is unspecified and matches whatever its position.
    EXPECT_TRUE(EvaluateMatchRuleRect(kMatchContains, inner, CImageRect{}));
    // Intersecting needs a positive width or a positive height in common.
    EXPECT_TRUE(EvaluateMatchRuleRect(kMatchIntersects, outer, beside));
    EXPECT_FALSE(EvaluateMatchRuleRect(kMatchIntersects, outer, apart));
    EXPECT_TRUE(EvaluateMatchRuleRect(kMatchFirstUnset, CImageRect{}, outer));
    EXPECT_FALSE(EvaluateMatchRuleRect(kMatchFirstUnset, inner, outer));
}

TEST(CImageRect, EmptyOnlyWhenBothSidesCollapse)
{
    EXPECT_TRUE((CImageRect{}).IsEmpty());
    // Both width and height are -4 here, so negative sides collapse as well as zero ones.
    EXPECT_TRUE((CImageRect{5, 5, 1, 1}).IsEmpty());
    // A single collapsed side still specifies the other dimension, so this is a given width with
    // an open height.
    EXPECT_FALSE((CImageRect{0, 0, 1920, 0}).IsEmpty());
    EXPECT_FALSE((CImageRect{0, 0, 0, 1080}).IsEmpty());
    // The hash mixes all four edges.
    EXPECT_NE((CImageRect{0, 0, 1, 2}).GetHash(), (CImageRect{0, 0, 2, 1}).GetHash());
    EXPECT_EQ((CImageRect{}).GetHash(), 0u);
}

}  // namespace
