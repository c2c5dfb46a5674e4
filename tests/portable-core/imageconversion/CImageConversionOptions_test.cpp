/*
 * Checks how a set of conversion options becomes concrete work: the scaling mode and placement it
 * resolves to, the changes it makes to a source's margins and fields, and whether it asks for
 * anything at all. Most tests walk a table of named cases, build options and traits with the two
 * small helpers, and compare against values worked out by hand. SCOPED_TRACE puts the case name
 * into a failure, since the reported line is the same for the whole table. The tests share only
 * constants, so they can run in any order. Calls that edit their argument in place are given a
 * copy, which keeps the starting value available for comparison.
 */
#include "portable-core/imageconversion/CImageConversionOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Ordered comparisons with NaN are all false, so a bounds check that only looks for values outside
// the range would let it pass.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds traits for a BGRA picture without deinterlacing or geometry reduction unless told
// otherwise. Width and height are the stored size; a geometry mode such as kHalfWidth halves the
// effective size on top of it, so 1920 with kHalfWidth counts as 960.
CImageTraits MakeTraits(int32_t width, int32_t height, int32_t format = kBGRA,
                        CDeinterlaceMode::Mode sdMode = CDeinterlaceMode::kNowhere, uint8_t geometryMode = 0)
{
    CImageTraits traits;
    traits.mFormat = {format};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mDeinterlace.mSDMode = sdMode;
    traits.mGeometry.mGeometryMode = geometryMode;
    return traits;
}

// Fields other than the mode and the rectangle keep their defaults, so a test that uses this sees
// the effect of these two alone. The default empty rectangle stands for no rectangle given.
CImageConversionOptions MakeOptions(int32_t scalingMode, CImageRect destRect = {})
{
    CImageConversionOptions options;
    options.mScalingMode = scalingMode;
    options.mDestRect = destRect;
    return options;
}

// Mode, source, destination and destination rectangle in; mode and placement
// out.
struct ScalingCase {
    const char* name;
    int32_t mode;
    // Stored sizes, before margins, geometry and rotation are taken into account.
    CImageTraits source;
    CImageTraits destination;
    CImageRect destRect;
    // Handed to ResolveScaling as its own argument. The options built for these cases keep their
    // default mRotation, so the turned cases show that the argument is what counts.
    int32_t rotation;
    // When false, kScalingAuto is not resolved to a concrete mode: it is answered unchanged if the
    // source fits at its own size, as 1280 x 720 does in 1920 x 1080, and refused if it would have
    // to shrink.
    bool allowAuto;
    int32_t expectedMode;
    // Compared for refused cases too: the placement then holds the rectangle that did not work
    // out, for example a right edge of 2240 in a destination 1920 wide.
    CImageRect expectedPlacement;
};

// Sizes are compared after geometry and rotation. A 1080 x 1920 source that lost a field is 1080 x
// 960, and a quarter turn makes it 960 x 1080. Fixed modes take their size from the source, not
// from the rectangle: half of 1920 is 960, so a rectangle starting at 100 ends at 1060 even though
// it asked for 500, and that exceeds a destination of 1000. Resampling modes take the rectangle's
// size and drop the filter on an axis whose size already matches.
const ScalingCase kScalingCases[] = {
    {"full size that exceeds the destination", kScalingNone, MakeTraits(1920, 1080), MakeTraits(1280, 720), {}, 0,
     true, kScalingImpossible, {0, 0, 1920, 1080}},
    {"full size that fits", kScalingNone, MakeTraits(1280, 720), MakeTraits(1920, 1080), {}, 0, true, kScalingNone,
     {0, 0, 1280, 720}},
    {"high quality between equal sizes needs no filter", kResampleHigh, MakeTraits(1920, 1080),
     MakeTraits(1920, 1080), {}, 0, true, kScalingNone, {0, 0, 1920, 1080}},
    {"equal widths keep only the vertical filter", kResampleHigh, MakeTraits(1920, 1080), MakeTraits(1920, 720), {},
     0, true, kResampleVertHigh, {0, 0, 1920, 720}},
    {"resampling fills the destination without a rectangle", kResampleMedium, MakeTraits(1920, 1080),
     MakeTraits(1280, 720), {}, 0, true, kResampleMedium, {0, 0, 1280, 720}},
    {"auto: twice as wide halves the width", kScalingAuto, MakeTraits(1920, 1080), MakeTraits(960, 1080), {}, 0,
     true, kScalingHalfWidth, {0, 0, 960, 1080}},
    {"auto: twice as tall halves the height", kScalingAuto, MakeTraits(1920, 1080), MakeTraits(1920, 540), {}, 0,
     true, kScalingHalfHeight, {0, 0, 1920, 540}},
    {"auto: both halves give one fourth", kScalingAuto, MakeTraits(1920, 1080), MakeTraits(960, 540), {}, 0, true,
     kScalingOneFourth, {0, 0, 960, 540}},
    {"auto: an interlaced destination deinterlaces", kScalingAuto, MakeTraits(1920, 1080),
     MakeTraits(1920, 1080, kBGRA, CDeinterlaceMode::kAdaptive), {}, 0, true, kScalingDeinterlace,
     {0, 0, 1920, 1080}},
    {"auto: same size, nothing to do", kScalingAuto, MakeTraits(1920, 1080), MakeTraits(1920, 1080), {}, 0, true,
     kScalingNone, {0, 0, 1920, 1080}},
    {"auto: a half-width destination geometry", kScalingAuto, MakeTraits(1920, 1080),
     MakeTraits(1920, 1080, kBGRA, CDeinterlaceMode::kNowhere, kHalfWidth), {}, 0, true, kScalingHalfWidth,
     {0, 0, 960, 1080}},
    {"auto without allow-auto stays auto", kScalingAuto, MakeTraits(1280, 720), MakeTraits(1920, 1080), {}, 0, false,
     kScalingAuto, {0, 0, 1280, 720}},
    {"auto without allow-auto cannot shrink", kScalingAuto, MakeTraits(1920, 1080), MakeTraits(960, 540), {}, 0,
     false, kScalingImpossible, {0, 0, 1920, 1080}},
    {"auto ignores the destination rectangle", kScalingAuto, MakeTraits(640, 360), MakeTraits(1920, 1080),
     {100, 50, 740, 410}, 0, true, kScalingNone, {0, 0, 640, 360}},
    {"rectangle with a resampling mode in both axes", kResampleLow, MakeTraits(1280, 720), MakeTraits(1920, 1080),
     {100, 50, 740, 410}, 0, true, kResampleLow, {100, 50, 740, 410}},
    {"rectangle as wide as the source: vertical filter only", kResampleLow, MakeTraits(640, 480),
     MakeTraits(1920, 1080), {100, 50, 740, 410}, 0, true, kResampleVertLow, {100, 50, 740, 410}},
    {"rectangle the source's size: no filter", kResampleLow, MakeTraits(640, 360), MakeTraits(1920, 1080),
     {100, 50, 740, 410}, 0, true, kScalingNone, {100, 50, 740, 410}},
    {"rectangle reaching out of the destination", kResampleLow, MakeTraits(1280, 720), MakeTraits(1920, 1080),
     {1600, 50, 2240, 410}, 0, true, kScalingImpossible, {1600, 50, 2240, 410}},
    {"rectangle at a negative position", kResampleLow, MakeTraits(1280, 720), MakeTraits(1920, 1080),
     {-10, 50, 630, 410}, 0, true, kScalingImpossible, {-10, 50, 630, 410}},
    {"half width into a wider rectangle takes half the source", kScalingHalfWidth, MakeTraits(1920, 1080),
     MakeTraits(1920, 1080), {0, 0, 1500, 1080}, 0, true, kScalingHalfWidth, {0, 0, 960, 1080}},
    {"half width into a narrower rectangle: the lower bound wins", kScalingHalfWidth, MakeTraits(1920, 1080),
     MakeTraits(1000, 1080), {100, 0, 500, 1080}, 0, true, kScalingImpossible, {100, 0, 1060, 1080}},
    {"one fourth placed at the rectangle", kScalingOneFourth, MakeTraits(1920, 1080), MakeTraits(1920, 1080),
     {960, 540, 1920, 1080}, 0, true, kScalingOneFourth, {960, 540, 1920, 1080}},
    {"a quarter turn exchanges the source's axes", kScalingNone, MakeTraits(1080, 1920), MakeTraits(1920, 1080), {},
     kRotation90CW, true, kScalingNone, {0, 0, 1920, 1080}},
    {"a half turn keeps them", kScalingNone, MakeTraits(1080, 1920), MakeTraits(1920, 1080), {}, kRotation180, true,
     kScalingImpossible, {0, 0, 1080, 1920}},
    // The halving of a source's geometry turns with its axes.
    {"a quarter turn of one field: the halved height becomes the width", kScalingNone,
     MakeTraits(1080, 1920, kBGRA, CDeinterlaceMode::kNowhere, kDropTopField), MakeTraits(960, 1080), {},
     kRotation90CW, true, kScalingNone, {0, 0, 960, 1080}},
    {"a diagonal mirror of a half-height geometry: the halved height becomes the width", kScalingNone,
     MakeTraits(1920, 1080, kBGRA, CDeinterlaceMode::kNowhere, kHalfHeight), MakeTraits(540, 1920), {},
     kRotationBackslash, true, kScalingNone, {0, 0, 540, 1920}},
    {"auto: a turned half-width source already fits", kScalingAuto,
     MakeTraits(1920, 1080, kBGRA, CDeinterlaceMode::kNowhere, kHalfWidth), MakeTraits(1080, 960), {},
     kRotation90CCW, true, kScalingNone, {0, 0, 1080, 960}},
    {"overscan margins shrink the visible source", kResampleHigh,
     [] {
         CImageTraits t = MakeTraits(1920, 1080);
         // The four values are margins cut from the left, top, right and bottom, not corner
         // positions. 1080 - 360 leaves 720 rows, equal to the destination's height, so neither
         // axis needs a filter.
         t.mGeometry.mOverscan = {0, 0, 0, 360};
         return t;
     }(),
     MakeTraits(1920, 720), {}, 0, true, kScalingNone, {0, 0, 1920, 720}},
    // A placement of no width or no height would write nothing while
    // answering success.
    {"a source without width collapses the placement", kScalingNone, MakeTraits(0, 1080), MakeTraits(1920, 1080), {},
     0, true, kScalingImpossible, {0, 0, 0, 1080}},
    {"a destination without height", kResampleHigh, MakeTraits(1920, 1080), MakeTraits(1920, 0), {}, 0, true,
     kScalingImpossible, {0, 0, 1920, 0}},
    {"an empty source and destination", kScalingNone, MakeTraits(0, 0), MakeTraits(0, 0), {}, 0, true,
     kScalingImpossible, {0, 0, 0, 0}},
    {"a stored mode outside the table", 21, MakeTraits(1920, 1080), MakeTraits(1920, 1080), {}, 0, true,
     kScalingImpossible, {0, 0, 1920, 1080}},
    {"the impossible code is never a request", kScalingImpossible, MakeTraits(1920, 1080), MakeTraits(1920, 1080),
     {}, 0, true, kScalingImpossible, {0, 0, 1920, 1080}},
    {"a negative mode", -1, MakeTraits(1920, 1080), MakeTraits(1920, 1080), {}, 0, true, kScalingImpossible,
     {0, 0, 1920, 1080}},
};

// EXPECT_DOUBLE_EQ allows a few units of rounding error, which the fractional margins of the
// aspect-fit cases need. A NaN on either side fails.
void ExpectRect(const CImageRect& actual, const CImageRect& expected)
{
    EXPECT_DOUBLE_EQ(actual.mLeft, expected.mLeft);
    EXPECT_DOUBLE_EQ(actual.mTop, expected.mTop);
    EXPECT_DOUBLE_EQ(actual.mRight, expected.mRight);
    EXPECT_DOUBLE_EQ(actual.mBottom, expected.mBottom);
}

}  // namespace

// Pins the state that the other tests start from, because they set only the fields they are about.
TEST(CImageConversionOptions, DefaultsAskForNothingSpecial)
{
    const CImageConversionOptions options;
    EXPECT_EQ(options.mDropField, kDropFieldAuto);
    EXPECT_EQ(options.mOverscanMode, kOverscanAuto);
    EXPECT_EQ(options.mBorderFill, 0);
    EXPECT_EQ(options.mScalingMode, kScalingAuto);
    EXPECT_EQ(options.mRotation, kRotationUnchanged);
    // Both the scaling and the colour approximation are allowed by default. The hash test relies
    // on this: there, options that keep only one of the flags must differ from the default.
    EXPECT_EQ(options.mApproximation, 6u);
    EXPECT_FALSE(options.IsScalingPartActive());
    EXPECT_FALSE(options.IsColorPartActive());
    // Without a rectangle to compare against, options that name no destination rectangle of their
    // own can still be recognised as doing nothing.
    EXPECT_TRUE(CImageConversionOptions::IsNoOp(options, nullptr));
}

TEST(CImageConversionOptions, ResolveScalingTable)
{
    for (const ScalingCase& c : kScalingCases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a placement that ResolveScaling left unwritten shows up as a
        // failure, also where the answer is kScalingImpossible.
        CImageRect placement{-1, -1, -1, -1};
        EXPECT_EQ(CImageConversionOptions::ResolveScaling(MakeOptions(c.mode, c.destRect), c.source, c.destination,
                                                          placement, c.rotation, c.allowAuto),
                  c.expectedMode);
        ExpectRect(placement, c.expectedPlacement);
    }
}

// NaN is put into each of the four edges in turn, since a check on one edge says nothing about the
// others. Only the returned mode is compared here; the placement left behind by a NaN rectangle is
// not part of the expectation.
TEST(CImageConversionOptions, ResolveScalingRefusesNaNRectangles)
{
    CImageRect placement;
    // The other three edges are valid, so the NaN is the only reason to refuse.
    const CImageRect rects[] = {{kNaN, 0, 640, 360}, {0, 0, kNaN, 360}, {0, kNaN, 640, 360}, {0, 0, 640, kNaN}};
    for (const CImageRect& rect : rects)
        EXPECT_EQ(CImageConversionOptions::ResolveScaling(MakeOptions(kResampleLow, rect), MakeTraits(1280, 720),
                                                          MakeTraits(1920, 1080), placement, 0, true),
                  kScalingImpossible);
}

TEST(CImageConversionOptions, ResolveScalingCountsOnlyTheVisibleDecoderPicture)
{
    // A 1920 x 1088 decoder buffer with 8 bottom rows of padding: 1080 rows
    // are picture, so an equally tall destination needs no vertical filter.
    CImageTraits source = MakeTraits(1920, 1088, k420Planar);
    source.mFlags = kImageFlagDecoderOverscan;
    // 1088 - 8 gives the 1080 visible rows. Counting the full 1088 would ask for a vertical filter
    // as well and answer kResampleHigh.
    source.mGeometry.mOverscan = {0, 0, 0, 8};
    CImageRect placement;
    // The width still goes from 1920 to 1280, so the horizontal half of the filter has to stay.
    EXPECT_EQ(CImageConversionOptions::ResolveScaling(MakeOptions(kResampleHigh), source, MakeTraits(1280, 1080),
                                                      placement, 0, true),
              kResampleHorizHigh);
}

// The source starts with a decoder margin of 8 rows at the bottom, so that leaving, replacing and
// adding margins give three different results.
TEST(CImageConversionOptions, ApplyOverscan)
{
    CImageConversionOptions options;
    options.mOverscanRect = {8, 4, 8, 4};
    CImageTraits traits = MakeTraits(1920, 1088, k420Planar);
    traits.mFlags = kImageFlagDecoderOverscan;
    traits.mGeometry.mOverscan = {0, 0, 0, 8};

    // Neither mode may touch the traits, whatever skipAuto says, although the options carry a
    // rectangle that is not empty: the rectangle counts only under the override and add modes.
    for (int32_t mode : {kOverscanUnapplied, kOverscanAuto}) {
        options.mOverscanMode = mode;
        for (bool skipAuto : {false, true}) {
            // ApplyOverscan edits the traits in place, so each round needs a fresh copy.
            CImageTraits unchanged = traits;
            CImageConversionOptions::ApplyOverscan(options, unchanged, skipAuto);
            EXPECT_TRUE(unchanged.IsEqual(traits)) << mode;
        }
    }

    options.mOverscanMode = kOverscanOverride;
    CImageTraits overridden = traits;
    CImageConversionOptions::ApplyOverscan(options, overridden, false);
    // The decoder's 8 bottom rows are gone from the result: the override replaces the margins and
    // does not merge with them.
    EXPECT_EQ(overridden.mGeometry.mOverscan, (CImageRect{8, 4, 8, 4}));
    // The margins now come from the options, so the flag that marks them as the decoder's has to
    // go with the old ones.
    EXPECT_EQ(overridden.mFlags & kImageFlagDecoderOverscan, 0u);

    options.mOverscanMode = kOverscanAddTo;
    CImageTraits added = traits;
    CImageConversionOptions::ApplyOverscan(options, added, false);
    // Added edge by edge: the bottom becomes 8 + 4 = 12, while the others start from 0 and take
    // the option's value.
    EXPECT_EQ(added.mGeometry.mOverscan, (CImageRect{8, 4, 8, 12}));
}

// Dropping a field copies no pixels. The spec is changed to step over every second row: the pitch
// doubles, and for the top field each plane also starts one row later.
TEST(CImageConversionOptions, ApplyDropFieldMovesThePicture)
{
    CImageBufferSpec spec;
    // Assigns just the traits part of the spec; the plane pointers are filled in by
    // AssignAdjacentPlanes below, which needs the size and format set first.
    static_cast<CImageTraits&>(spec) = MakeTraits(1920, 1080, k420Planar);
    spec.mPixelAspectRatio = 1;
    // The planes of the spec and of its copies point into this block, so it has to outlive them
    // all. Its size comes from the same spec and the same argument 0 that AssignAdjacentPlanes is
    // given.
    std::vector<uint8_t> block(spec.GetAdjacentAllocationSize(0));
    // An assertion and not an expectation, because the rest of the test does arithmetic on these
    // plane pointers.
    ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(spec, block.data(), 0));
    const CImageBufferSpec original = spec;
    const CImageTraits destination = MakeTraits(1920, 540);

    CImageConversionOptions options;
    options.mDropField = kDropFieldEven;
    CImageBufferSpec top = original;
    CImageConversionOptions::ApplyDropField(options, top, destination, true);
    EXPECT_EQ(top.mGeometry.mGeometryMode, kDropTopField);
    // The stored height stays as it was. The halving lives in the geometry mode, and
    // GetEffectiveHeight applies it: 1080 / 2 = 540. Code that needs the rows really present has
    // to ask for the effective height.
    EXPECT_EQ(top.mHeight, 1080);
    EXPECT_EQ(top.GetEffectiveHeight(), 540);
    // Each row that is left stands for two, so the ratio goes from 1 to 2.
    EXPECT_DOUBLE_EQ(top.mPixelAspectRatio, 2);
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(top.GetPlaneRowBytes(plane), 2 * original.GetPlaneRowBytes(plane)) << plane;
        // The start moves by the old pitch. With rows 0, 2, 4 dropped, reading begins at row 1 and
        // goes on to 3 and 5; moving by the doubled pitch would land on row 2, which belongs to
        // the dropped field.
        EXPECT_EQ(top.mPlanes[plane], original.mPlanes[plane] + original.GetPlaneRowBytes(plane)) << plane;
    }
    // The planar 4:2:0 format fills three planes. The unused fourth has to stay null and must not
    // be advanced like the others.
    EXPECT_EQ(top.mPlanes[3], nullptr);

    options.mDropField = kDropFieldOdd;
    CImageBufferSpec bottom = original;
    CImageConversionOptions::ApplyDropField(options, bottom, destination, true);
    EXPECT_EQ(bottom.mGeometry.mGeometryMode, kDropBottomField);
    // Twice the luma pitch of 1920 bytes.
    EXPECT_EQ(bottom.GetPlaneRowBytes(0), 3840);
    // With the bottom field dropped, row 0 is kept, so the planes start where they did and only
    // the pitch changes.
    for (int plane = 0; plane < 3; ++plane)
        EXPECT_EQ(bottom.mPlanes[plane], original.mPlanes[plane]) << plane;
}

// Covers the choice of field for explicit and automatic codes. A source that already has half its
// height is left alone even under an explicit code, since a second halving would lose half of the
// remaining rows.
TEST(CImageConversionOptions, ApplyDropFieldToTraitsChoosesTheField)
{
    struct Case {
        const char* name;
        int32_t dropField;
        uint8_t sourceGeometry;
        // Looked at by the automatic code only. Just the dropped field is taken over from it: a
        // destination of kHalfWidthDropBottomField gives the source kDropBottomField, without the
        // half width.
        uint8_t destinationGeometry;
        bool allowAuto;
        uint8_t expectedGeometry;
        // The expected return value: true only when this very call dropped the top field, the case
        // in which the picture's start has to move down a row. A source that came in as
        // kDropTopField gives false.
        bool expectedTop;
    };
    const Case cases[] = {
        {"none", kDropFieldNone, 0, kDropTopField, true, 0, false},
        {"even drops the top field", kDropFieldEven, 0, 0, false, kDropTopField, true},
        {"odd drops the bottom field", kDropFieldOdd, 0, 0, false, kDropBottomField, false},
        {"odd keeps the half width", kDropFieldOdd, kHalfWidth, 0, false, kHalfWidthDropBottomField, false},
        {"auto follows a drop-top destination", kDropFieldAuto, 0, kDropTopField, true, kDropTopField, true},
        {"auto follows a drop-bottom destination", kDropFieldAuto, 0, kHalfWidthDropBottomField, true,
         kDropBottomField, false},
        {"auto leaves a half-height destination", kDropFieldAuto, 0, kHalfHeight, true, 0, false},
        {"auto leaves an already halved source", kDropFieldAuto, kDropTopField, kDropTopField, true, kDropTopField,
         false},
        {"even leaves a picture that is one field already", kDropFieldEven, kDropTopField, 0, false, kDropTopField,
         false},
        {"odd leaves a half-height picture", kDropFieldOdd, kHalfHeight, 0, false, kHalfHeight, false},
        {"auto needs allow-auto", kDropFieldAuto, 0, kDropTopField, false, 0, false},
        {"an unknown code drops nothing", 7, 0, kDropTopField, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageConversionOptions options;
        options.mDropField = c.dropField;
        CImageTraits traits = MakeTraits(720, 576, k422UYVY, CDeinterlaceMode::kNowhere, c.sourceGeometry);
        // Set apart from the height of 576, so that the halving of the forced height can be told
        // from a value derived from the height.
        traits.mGeometry.mForcedAllocHeight = 580;
        const CImageTraits before = traits;
        const CImageTraits destination = MakeTraits(720, 288, kBGRA, CDeinterlaceMode::kNowhere, c.destinationGeometry);
        EXPECT_EQ(CImageConversionOptions::ApplyDropFieldToTraits(options, traits, destination, c.allowAuto),
                  c.expectedTop);
        EXPECT_EQ(traits.mGeometry.mGeometryMode, c.expectedGeometry);
        // Found by comparing the traits, not read from the table. Cases that leave the source
        // alone keep 580 and the old allocation width, so the checks below must not run for them.
        const bool dropped = !traits.IsEqual(before);
        if (dropped) {
            // 580 / 2: half as many rows are addressed in the same memory.
            EXPECT_EQ(traits.mGeometry.mForcedAllocHeight, 290);
            // Each kept row now spans the skipped one as well, so the allocation width doubles
            // while the height halves.
            EXPECT_EQ(traits.GetPlaneAllocWidth(0), 2 * before.GetPlaneAllocWidth(0));
        }
    }
}

// Geometries and results are written as plain numbers, which pins the stored values together with
// the choice. The last call uses the destination of the first one, but its source has a geometry
// of its own, and that alone turns the answer from 1 to 0.
TEST(CImageConversionOptions, GetAutoDropField)
{
    EXPECT_EQ(CImageConversionOptions::GetAutoDropField(MakeTraits(720, 576),
                                                        MakeTraits(720, 288, kBGRA, CDeinterlaceMode::kNowhere, 1)),
              1);
    EXPECT_EQ(CImageConversionOptions::GetAutoDropField(MakeTraits(720, 576),
                                                        MakeTraits(720, 288, kBGRA, CDeinterlaceMode::kNowhere, 6)),
              2);
    EXPECT_EQ(CImageConversionOptions::GetAutoDropField(MakeTraits(720, 576),
                                                        MakeTraits(720, 288, kBGRA, CDeinterlaceMode::kNowhere, 3)),
              0);
    EXPECT_EQ(CImageConversionOptions::GetAutoDropField(MakeTraits(720, 576, kBGRA, CDeinterlaceMode::kNowhere, 2),
                                                        MakeTraits(720, 288, kBGRA, CDeinterlaceMode::kNowhere, 1)),
              0);
}

// Separates two questions: whether the options ask for nothing, and whether a copy without
// filtering would give the right result. Resampling shows the difference: it is not a no-op, yet
// between equal rectangles it has nothing to filter, so a plain copy will do.
TEST(CImageConversionOptions, NoOpAndPlainCopy)
{
    const CImageRect full{0, 0, 1920, 1080};
    const CImageRect part{0, 0, 960, 540};
    struct Case {
        const char* name;
        CImageConversionOptions options;
        // Answer for a null rectangle. Options with a destination rectangle of their own are then
        // not a no-op, as there is nothing to show that it covers the whole target.
        bool noOpWithoutRect;
        bool noOpWithFull;
        bool plainCopyFullToFull;
        // A 960 x 540 source against a 1920 x 1080 target. Modes that keep the source's size still
        // allow the copy; resampling would have to enlarge and does not.
        bool plainCopyPartToFull;
    };
    // Makes default options with one change applied, so that a table row can name the single field
    // it is about.
    auto with = [](auto change) {
        CImageConversionOptions options;
        change(options);
        return options;
    };
    const Case cases[] = {
        {"defaults", {}, true, true, true, true},
        {"full size", MakeOptions(kScalingNone), true, true, true, true},
        {"full size into a rectangle", MakeOptions(kScalingNone, full), false, true, true, true},
        {"full size into another rectangle", MakeOptions(kScalingNone, part), false, false, false, false},
        {"resampling", MakeOptions(kResampleHigh), false, false, true, false},
        {"a fixed geometry", MakeOptions(kScalingHalfWidth), false, false, false, false},
        {"explicit field dropping", with([](CImageConversionOptions& o) { o.mDropField = kDropFieldOdd; }), false,
         false, false, false},
        {"no field dropping", with([](CImageConversionOptions& o) { o.mDropField = kDropFieldNone; }), true, true,
         true, true},
        {"overscan added", with([](CImageConversionOptions& o) { o.mOverscanMode = kOverscanAddTo; }), false, false,
         false, false},
        {"a colour adjustment", with([](CImageConversionOptions& o) { o.mContrast = 0.1; }), false, false, false,
         false},
        {"a rotation", with([](CImageConversionOptions& o) { o.mRotation = kRotationVertical; }), false, false, false,
         false},
        {"a border fill changes nothing here", with([](CImageConversionOptions& o) { o.mBorderFill = 2; }), true,
         true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CImageConversionOptions::IsNoOp(c.options, nullptr), c.noOpWithoutRect);
        EXPECT_EQ(CImageConversionOptions::IsNoOp(c.options, &full), c.noOpWithFull);
        // Has to agree with IsNoOp whenever a rectangle is given; this variant takes it by
        // reference and so has no null case.
        EXPECT_EQ(CImageConversionOptions::IsNoOpUnchecked(c.options, full), c.noOpWithFull);
        EXPECT_EQ(CImageConversionOptions::AllowsPlainCopy(c.options, full, full), c.plainCopyFullToFull);
        EXPECT_EQ(CImageConversionOptions::AllowsPlainCopy(c.options, part, full), c.plainCopyPartToFull);
    }
}

// Asks whether a converter that describes its abilities in a bit mask can serve the options,
// either as requested or through a permitted substitute.
TEST(CImageConversionOptions, IsScalingSupportedBy)
{
    // Mode n is bit n of the mask. Shifting a 32-bit value by 32 or more is undefined, so modes
    // have to stay below 32 here; the case for mode 40 therefore passes a full mask instead of
    // calling this helper.
    auto bits = [](std::initializer_list<int> modes) {
        uint32_t mask = 0;
        for (int mode : modes)
            mask |= 1u << mode;
        return mask;
    };
    struct Case {
        const char* name;
        int32_t mode;
        // Scaling and colour are permitted separately. Rotation has no such permission: with 6,
        // the default, a turn is still refused when the mask lacks kSupportsRotation.
        uint32_t approximation;
        double contrast;
        int32_t rotation;
        // Holds the mode bits and, beside them, the flags for colour adjustment and rotation, so
        // the two kinds must not overlap.
        uint32_t mask;
        bool supported;
        // False when the request is served by a neighbouring mode or with its colour adjustment
        // left out.
        bool exact;
    };
    const Case cases[] = {
        {"the mode itself", kResampleMedium, 0, 0, 0, bits({10}), true, true},
        {"medium served by low when approximating", kResampleMedium, kApproxScalingOK, 0, 0, bits({5}), true, false},
        {"not without approximation", kResampleMedium, 0, 0, 0, bits({5}), false, false},
        {"no nearby mode in the mask", kResampleMedium, kApproxScalingOK, 0, 0, bits({12}), false, false},
        {"high horizontally has no lower neighbour", kResampleHigh, kApproxScalingOK, 0, 0, bits({10, 11, 14}), false,
         false},
        {"vertical high served by vertical low", kResampleVertHigh, kApproxScalingOK, 0, 0, bits({4}), true, false},
        {"half width served by one fourth", kScalingHalfWidth, kApproxScalingOK, 0, 0, bits({20}), true, false},
        {"one fourth only by itself", kScalingOneFourth, kApproxScalingOK, 0, 0, bits({18, 19}), false, false},
        {"a mode beyond the mask's bits", 40, kApproxScalingOK, 0, 0, 0xFFFFFFFF, false, false},
        {"colour adjustment supported", kScalingAuto, 0, 0.5, 0, bits({16}) | kSupportsColorAdjustment, true, true},
        {"colour adjustment dropped when allowed", kScalingAuto, kApproxColorsOK, 0.5, 0, bits({16}), true, false},
        {"colour adjustment needed", kScalingAuto, 0, 0.5, 0, bits({16}), false, false},
        {"rotation without support", kScalingAuto, 6, 0, kRotation90CW, bits({16}), false, false},
        {"rotation with support", kScalingAuto, 0, 0, kRotation90CW, bits({16}) | kSupportsRotation, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageConversionOptions options = MakeOptions(c.mode);
        options.mApproximation = c.approximation;
        options.mContrast = c.contrast;
        options.mRotation = c.rotation;
        // Starts as the opposite of the expected value, so an output that was not written fails
        // the check.
        bool exact = !c.exact;
        EXPECT_EQ(CImageConversionOptions::IsScalingSupportedBy(options, c.mask, &exact), c.supported);
        // For unsupported options the output has no expected value, so it is not compared.
        if (c.supported) {
            EXPECT_EQ(exact, c.exact);
        }
        // The output is optional: passing null must not change the answer.
        EXPECT_EQ(CImageConversionOptions::IsScalingSupportedBy(options, c.mask, nullptr), c.supported);
    }
}

// Tells apart a loose comparison, IsEqual, in which unspecified fields match, and a strict one,
// IsEquivalent, which goes with GetHash: options that are equivalent have to hash alike.
TEST(CImageConversionOptions, EqualityEquivalenceAndHash)
{
    const CImageConversionOptions automatic;
    // Keeps the default approximation flags on purpose. They have no wildcard value, so a change
    // there would make the loose comparison with the automatic options fail.
    CImageConversionOptions explicitOne = MakeOptions(kResampleHigh, {0, 0, 640, 360});
    explicitOne.mDropField = kDropFieldOdd;
    explicitOne.mOverscanMode = kOverscanOverride;
    explicitOne.mOverscanRect = {1, 2, 3, 4};
    explicitOne.mBrightness = 0.25;

    // Auto and zero adjustments match anything; equivalence does not.
    EXPECT_TRUE(CImageConversionOptions::IsEqual(automatic, explicitOne));
    // Repeated with the arguments exchanged, because the unspecified side may be either one.
    EXPECT_TRUE(CImageConversionOptions::IsEqual(explicitOne, automatic));
    EXPECT_FALSE(CImageConversionOptions::IsEquivalent(automatic, explicitOne));
    EXPECT_TRUE(CImageConversionOptions::IsEquivalent(explicitOne, explicitOne));

    CImageConversionOptions otherRect = explicitOne;
    // The rectangle counts here because a resampling mode is set; under kScalingAuto the same
    // difference would be ignored, as the next block shows.
    otherRect.mDestRect = {0, 0, 640, 480};
    EXPECT_FALSE(CImageConversionOptions::IsEqual(otherRect, explicitOne));
    EXPECT_NE(otherRect.GetHash(), explicitOne.GetHash());

    // Fields without effect are neither compared nor hashed.
    CImageConversionOptions a;
    CImageConversionOptions b;
    // Without effect while the mode is kScalingAuto. The overscan rectangle is likewise idle under
    // the automatic overscan mode, and the approximation flags while neither scaling nor colour is
    // active.
    b.mDestRect = {0, 0, 10, 10};
    b.mOverscanRect = {5, 5, 5, 5};
    b.mBorderFill = 1;
    b.mApproximation = kApproxColorsOK;
    EXPECT_TRUE(CImageConversionOptions::IsEquivalent(a, b));
    EXPECT_EQ(a.GetHash(), b.GetHash());
    EXPECT_FALSE(CImageConversionOptions::IsEqual(a, b)) << "approximation flags are compared exactly";

    // The approximation flag counts where its part is active.
    CImageConversionOptions scaled = MakeOptions(kResampleLow);
    CImageConversionOptions scaledExact = scaled;
    // Drops the permission for scaling, the active part; the colour permission it keeps plays no
    // role as no adjustment is set.
    scaledExact.mApproximation = kApproxColorsOK;
    EXPECT_FALSE(CImageConversionOptions::IsEquivalent(scaled, scaledExact));
    // XOR removes what both hashes have in common and leaves the contribution of the flag: 0x7000
    // ^ 0x6000 is the single bit 0x1000.
    EXPECT_EQ(scaled.GetHash() ^ scaledExact.GetHash(), 0x7000u ^ 0x6000u);

    CImageConversionOptions colored;
    colored.mSaturation = -0.5;
    CImageConversionOptions coloredExact = colored;
    coloredExact.mApproximation = kApproxScalingOK;
    EXPECT_FALSE(CImageConversionOptions::IsEquivalent(colored, coloredExact));
    // The same check for the colour part: 0x16000000 ^ 0x14000000 leaves 0x02000000, a different
    // bit from the one for scaling.
    EXPECT_EQ(colored.GetHash() ^ coloredExact.GetHash(), 0x16000000u ^ 0x14000000u);

    CImageConversionOptions adjusted = colored;
    // Both saturations are non-zero, so they are really compared. Against the automatic options,
    // whose adjustments are zero, the loose match below succeeds.
    adjusted.mSaturation = -0.25;
    EXPECT_FALSE(ColorAdjustmentMatches(colored, adjusted));
    EXPECT_NE(ColorAdjustmentHash(colored), ColorAdjustmentHash(adjusted));
    EXPECT_TRUE(ColorAdjustmentMatches(colored, automatic));
}

// The two merges run in opposite directions: Override lets the argument win where it specifies
// something, FillUnspecified takes from the argument only what the object itself left open.
TEST(CImageConversionOptions, OverrideAndFillUnspecified)
{
    CImageConversionOptions base = MakeOptions(kResampleLow, {0, 0, 100, 100});
    base.mBrightness = 0.5;
    base.mRotation = kRotation180;

    // Leaves mode, colour and rotation at their defaults, to show which defaults give way to the
    // base and which replace it.
    CImageConversionOptions other;
    other.mDropField = kDropFieldOdd;
    other.mApproximation = 0;

    CImageConversionOptions overridden = base;
    overridden.Override(other);
    EXPECT_EQ(overridden.mScalingMode, kResampleLow) << "auto in other keeps the mode";
    EXPECT_EQ(overridden.mDestRect, (CImageRect{0, 0, 100, 100}));
    EXPECT_EQ(overridden.mDropField, kDropFieldOdd);
    EXPECT_DOUBLE_EQ(overridden.mBrightness, 0.5) << "zero adjustments keep ours";
    // The base's half turn is lost although the other options did not ask for a rotation. A caller
    // that wants to keep it has to set it in the argument.
    EXPECT_EQ(overridden.mRotation, kRotationUnchanged) << "the rotation always comes from other";
    EXPECT_EQ(overridden.mApproximation, 0u);

    CImageConversionOptions filled;
    filled.mApproximation = kApproxScalingOK;
    filled.FillUnspecified(base);
    EXPECT_EQ(filled.mScalingMode, kResampleLow);
    EXPECT_EQ(filled.mDestRect, (CImageRect{0, 0, 100, 100}));
    EXPECT_DOUBLE_EQ(filled.mBrightness, 0.5);
    // Unlike Override, this treats kRotationUnchanged as open and takes the half turn from the
    // base.
    EXPECT_EQ(filled.mRotation, kRotation180);
    EXPECT_EQ(filled.mApproximation, kApproxScalingOK) << "approximation flags stay";

    // Full size is a choice of its own and not the same as auto, so the base's resampling mode
    // must not replace it.
    CImageConversionOptions kept = MakeOptions(kScalingNone);
    kept.mContrast = -0.2;
    kept.FillUnspecified(base);
    EXPECT_EQ(kept.mScalingMode, kScalingNone);
    EXPECT_DOUBLE_EQ(kept.mContrast, -0.2);
    // Colour adjustments are filled as a group. The contrast set here marks the group as
    // specified, so the base's brightness of 0.5 is not mixed in.
    EXPECT_DOUBLE_EQ(kept.mBrightness, 0);
}

// The source is 4:3 and the destination 16:9. Fitted it measures 1440 x 1080, which leaves (1920 -
// 1440) / 2 = 240 columns on each side; filling takes 1920 x 1440.
TEST(CImageConversionOptions, SetAspectFit)
{
    const CImageTraits source = MakeTraits(640, 480);
    const CImageTraits destination = MakeTraits(1920, 1080);
    struct Case {
        const char* name;
        // 0 fits and 1 fills; values between them blend the two sizes, so 0.5 gives 1680 x 1260.
        // At 2 the filled size is doubled to 3840 x 2880, and at -0.5 the fitted size is halved to
        // 720 x 540.
        double zoom;
        // Empty for no snapping. With 16-pixel steps the height of 1080 goes down to 67 * 16 =
        // 1072.
        CImageRect grid;
        CImageRect destRect;
        // Margins in source pixels, not destination pixels. At 0.5 the picture is 1260 high and
        // loses 90 rows at each end, which is 90 * 480 / 1260, about 34.3 source rows.
        CImageRect overscanRect;
    };
    // The fill rectangle is {0, -180, 1920, 1260}; what it loses above and
    // below the destination is cropped from the source in source rows.
    const Case cases[] = {
        {"fit: pillar boxes", 0, {}, {240, 0, 1680, 1080}, {}},
        {"fill: the source's top and bottom cropped", 1, {}, {0, 0, 1920, 1080}, {0, 60, 0, 60}},
        {"half way", 0.5, {}, {120, 0, 1800, 1080}, {0, 90 * 480 / 1260.0, 0, 90 * 480 / 1260.0}},
        {"beyond filling", 2, {}, {0, 0, 1920, 1080}, {960 * 640 / 3840.0, 900 * 480 / 2880.0, 960 * 640 / 3840.0,
                                                       900 * 480 / 2880.0}},
        {"half size below fitting: not clipped", -0.5, {}, {600, 270, 1320, 810}, {}},
        {"snapped to a 16-pixel grid", 0, {16, 16, 32, 32}, {240, 0, 1680, 1072}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageConversionOptions options;
        CImageConversionOptions::SetAspectFit(options, source, destination, c.grid, c.zoom);
        // Expected even when nothing is cropped. In this mode the crop is added to margins the
        // source already has, so a decoder's padding stays hidden.
        EXPECT_EQ(options.mOverscanMode, kOverscanAddTo);
        ExpectRect(options.mDestRect, c.destRect);
        ExpectRect(options.mOverscanRect, c.overscanRect);
    }

    // An empty picture on either side leaves the options as they were.
    CImageConversionOptions untouched;
    // One zero dimension is enough to refuse, as no aspect ratio can be formed from it.
    CImageConversionOptions::SetAspectFit(untouched, MakeTraits(0, 480), destination, {}, 0);
    EXPECT_TRUE(CImageConversionOptions::IsEquivalent(untouched, CImageConversionOptions{}));
}

TEST(CImageConversionOptions, SnapRectToGridAndOrientation)
{
    // The grid's left and top give the steps for the position, its width and height those for the
    // size. 13 goes down to 12, a multiple of 4; a step of 0 leaves the top at 7; the size of 100
    // x 50 already is a multiple of 10 x 10.
    ExpectRect(SnapRectToGrid({13, 7, 113, 57}, {4, 0, 14, 10}), {12, 7, 112, 57});
    // The right and bottom edges lie before the left and top ones. The size becomes zero, so the
    // result is an empty rectangle at the snapped position and not an inverted one.
    ExpectRect(SnapRectToGrid({13, 7, 10, 5}, {4, 4, 8, 8}), {12, 4, 12, 4});

    // Indexed by orientation. The entries at both ends, 0 and 9, lie outside the range that is
    // mapped and give 0, the same as orientation 1; the negative value below must do so too and
    // not reach in front of a table.
    const int32_t expected[] = {0, 0, 1, 3, 2, 4, 7, 5, 6, 0};
    for (int32_t orientation = 0; orientation < 10; ++orientation)
        EXPECT_EQ(RotationForOrientation(orientation), expected[orientation]) << orientation;
    EXPECT_EQ(RotationForOrientation(-3), 0);
    EXPECT_EQ(ReturnZeroStub(), 0);
}
