/*
 * Checks the plan for converting one picture into another: the pars object resolves scaling,
 * placement and output range from two traits and the options, and plane configuration then derives
 * what one output plane reads. A static table drives the main test, each row run under three flag
 * settings and compared both with the configured plane and with direct calls to the helpers
 * beneath it. Later tests cover what a table row cannot show, such as scaled sample factors, a
 * dropped placement, rotation codes and degenerate sizes. The pars are built first and handed to
 * the plane configuration, which fills a caller-owned object.
 */
#include "portable-core/imageconversion/CImageConversionPars.h"

#include <gtest/gtest.h>

#include <vector>

#include "portable-core/imageconversion/CImageConversionPlanePars.h"
#include "portable-core/imageconversion/ConversionPlaneMatrices.h"

namespace {

CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat = {format};
    traits.mWidth = width;
    traits.mHeight = height;
    return traits;
}

// An empty destination rectangle requests no particular placement; the pars then settle one
// themselves, as in the identity test, where it becomes the whole 64 x 32 picture.
CImageConversionOptions WithScaling(int32_t mode, CImageRect destRect = {})
{
    CImageConversionOptions options;
    options.mScalingMode = mode;
    options.mDestRect = destRect;
    return options;
}

CImageConversionOptions WithRotation(int32_t rotation)
{
    CImageConversionOptions options;
    options.mRotation = rotation;
    return options;
}

// Scaling is switched off so that the cropped picture stays at its own size. The margins then show
// up purely as an offset in the transform: a left margin of 8 and a top margin of 4 make output
// texel (0, 0) read source texel (8, 4).
CImageConversionOptions WithOverscan(CImageRect rect)
{
    CImageConversionOptions options = WithScaling(kScalingNone);
    options.mOverscanMode = kOverscanOverride;
    options.mOverscanRect = rect;
    return options;
}

// The first two rows of a transform; the third is always (0, 0, 1).
Matrix3x3 Rows(double a, double b, double c, double d, double e, double f) { return {{a, b, c, d, e, f, 0, 0, 1}}; }

// Compares entry by entry with a small tolerance, because the transforms are products of several
// matrices and may differ in the last bits. The label tells apart the several calls made for one
// case.
void ExpectTransform(const Matrix3x3& actual, const Matrix3x3& expected, const char* what)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-12) << what << " entry " << i;
}

// Source and destination traits, options and output plane in; the plane's
// column code, feeding planes, filtering and matrix flags, both transforms of
// every feeding plane, the resolved scaling and the output range out.
// Pictures are 64 x 32 unless stated.
struct PlaneCase {
    const char* name;
    CImageTraits source;
    CImageTraits destination;
    CImageConversionOptions options;
    int outputPlane;
    // One hex digit for each of four places, highest first. I420's first plane carries one
    // component and gives 0x0FF3, while the second semi-planar plane carries two and gives 0x12F3.
    uint32_t columnCode;
    std::vector<int32_t> sourcePlanes;
    // Decimal digits, one for each feeding plane in order, giving its channel count. NV12 into
    // BGRA gives 12: one channel from luma, then two from chroma.
    int32_t channelDigits;
    bool needsFiltering;
    bool hasMatrix;
    // Both lists run parallel to sourcePlanes. These matrices take an output texel index to a
    // source texel index, and the normalised ones take the same index to 0..1 coordinates.
    std::vector<Matrix3x3> texel;
    std::vector<Matrix3x3> normalised;
    int32_t resolvedScaling;
    // For 16-bit output the 8-bit limits are repeated in both bytes, so 16 becomes 0x1010 and 235
    // becomes 0xEBEB.
    uint32_t outputMin;
    uint32_t outputMax;
};

const Matrix3x3 kIdentity = Matrix3x3::Identity();
// Output texel centres of a full 64 x 32 plane to normalised coordinates.
const Matrix3x3 kLumaCentres = Rows(1 / 64.0, 0, 1 / 128.0, 0, 1 / 32.0, 1 / 64.0);
// The same for a half-size 32 x 16 plane: index 0 lands on 0.5 / 32 = 1/64 across and 0.5 / 16 =
// 1/32 down.
const Matrix3x3 kChromaCentres = Rows(1 / 32.0, 0, 1 / 64.0, 0, 1 / 16.0, 1 / 32.0);

// Texel transforms go from centre to centre, hence the odd offsets. Chroma at half size reads (x +
// 0.5) * 0.5 - 0.5 = 0.5x - 0.25, and luma shrunk to half reads (x + 0.5) * 2 - 0.5 = 2x + 0.5.
// For the quarter turn, output (0, 0) reads source (0, 31), the bottom left corner. That row needs
// filtering, whereas whole-texel shifts from overscan or placement do not.
const PlaneCase kPlaneCases[] = {
    {"NV12 to BGRA: luma and chroma feed the one plane", MakeTraits(k420SemiPlanarUV, 64, 32),
     MakeTraits(kBGRA, 64, 32), {}, 0, 0x0123, {0, 1}, 12, true, true,
     {kIdentity, Rows(0.5, 0, -0.25, 0, 0.5, -0.25)}, {kLumaCentres, kLumaCentres}, kScalingAuto, 0, 255},
    {"NV12 to a half-size BGRA: luma is scaled", MakeTraits(k420SemiPlanarUV, 64, 32), MakeTraits(kBGRA, 32, 16),
     WithScaling(kResampleHigh), 0, 0x0123, {0, 1}, 12, true, true,
     {Rows(2, 0, 0.5, 0, 2, 0.5), kIdentity},
     {Rows(1 / 32.0, 0, 1 / 64.0, 0, 1 / 16.0, 1 / 32.0), Rows(1 / 32.0, 0, 1 / 64.0, 0, 1 / 16.0, 1 / 32.0)},
     kResampleHigh, 0, 255},
    {"I420 to I420: luma from luma", MakeTraits(k420Planar, 64, 32), MakeTraits(k420Planar, 64, 32), {}, 0, 0x0FF3,
     {0}, 1, false, true, {kIdentity}, {kLumaCentres}, kScalingAuto, 16, 235},
    {"I420 to I420: Cb from Cb", MakeTraits(k420Planar, 64, 32), MakeTraits(k420Planar, 64, 32), {}, 1, 0x1FF3, {1},
     1, false, true, {kIdentity}, {kChromaCentres}, kScalingAuto, 16, 235},
    {"I420 to I420: Cr from Cr", MakeTraits(k420Planar, 64, 32), MakeTraits(k420Planar, 64, 32), {}, 2, 0x2FF3, {2},
     1, false, true, {kIdentity}, {kChromaCentres}, kScalingAuto, 16, 235},
    {"RGBA to RGBA: one plane, no matrix", MakeTraits(kRGBA, 64, 32), MakeTraits(kRGBA, 64, 32), {}, 0, 0x0123, {0},
     4, false, false, {kIdentity}, {kLumaCentres}, kScalingAuto, 0, 255},
    {"RGBA turned a quarter clockwise", MakeTraits(kRGBA, 64, 32), MakeTraits(kRGBA, 32, 64),
     WithRotation(kRotation90CW), 0, 0x0123, {0}, 4, true, false, {Rows(0, 1, 0, -1, 0, 31)},
     {Rows(0, 1 / 64.0, 1 / 128.0, -1 / 32.0, 0, 1 - 1 / 64.0)}, kScalingAuto, 0, 255},
    {"RGBA with overscan cropped", MakeTraits(kRGBA, 64, 32), MakeTraits(kRGBA, 64, 32), WithOverscan({8, 4, 8, 4}), 0,
     0x0123, {0}, 4, false, false, {Rows(1, 0, 8, 0, 1, 4)}, {Rows(1 / 64.0, 0, 0.1328125, 0, 1 / 32.0, 0.140625)},
     kScalingNone, 0, 255},
    {"RGBA placed inside a larger RGBA", MakeTraits(kRGBA, 64, 32), MakeTraits(kRGBA, 128, 64),
     WithScaling(kScalingNone, {32, 16, 96, 48}), 0, 0x0123, {0}, 4, false, false, {Rows(1, 0, -32, 0, 1, -16)},
     {Rows(1 / 64.0, 0, 1 / 128.0 - 0.5, 0, 1 / 32.0, 1 / 64.0 - 0.5)}, kScalingNone, 0, 255},
    {"16-bit semi-planar destination range", MakeTraits(k420SemiPlanarUV16, 64, 32),
     MakeTraits(k420SemiPlanarUV16, 64, 32), {}, 1, 0x12F3, {1}, 2, false, true, {kIdentity}, {kChromaCentres},
     kScalingAuto, 0x1010, 0xEBEB},
};

// Gives one source plane a chosen factor and leaves the others at 1, so a test can see which
// matrix rows belong to that plane. The second argument is ignored, so the plane's channels share
// the factor.
class ScaledPlaneFactors : public CImageConversionSampleFactors {
public:
    ScaledPlaneFactors(int plane, double factor) : mPlane(plane), mFactor(factor) {}
    double GetFactor(int sourcePlane, int) const override { return sourcePlane == mPlane ? mFactor : 1.0; }

private:
    int mPlane;
    double mFactor;
};

}  // namespace

TEST(CImageConversionPars, PlaneTable)
{
    const CImageConversionSampleFactors unit;
    for (const PlaneCase& c : kPlaneCases) {
        SCOPED_TRACE(c.name);
        const CImageConversionPars pars(c.source, c.destination, c.options);
        EXPECT_EQ(pars.mResolvedScaling, c.resolvedScaling);
        EXPECT_EQ(pars.mOutputMin, c.outputMin);
        EXPECT_EQ(pars.mOutputMax, c.outputMax);
        EXPECT_EQ(GetPlaneMatrixColumnCode(c.destination.mFormat, c.outputPlane), c.columnCode);

        const int count = static_cast<int>(c.sourcePlanes.size());
        // With no flag the texel form is chosen. Each of the other two flags picks the normalised
        // form for one filtering outcome only, so over the three passes a table row sees the
        // normalised form exactly once.
        for (int flags : {0, kPlaneParsNormalisedWhenFiltering, kPlaneParsNormalisedOtherwise}) {
            SCOPED_TRACE(flags);
            CImageConversionPlanePars plane;
            ConfigureConversionPlane(plane, pars, unit, c.outputPlane, flags);
            EXPECT_EQ(plane.mOutputPlane, c.outputPlane);
            // An assertion that stops the test, because the loops below index the feeding planes
            // by this count and a mismatch would make their results meaningless.
            ASSERT_EQ(plane.mSourceCount, count);
            EXPECT_EQ(plane.mSourceChannelDigits, c.channelDigits);
            EXPECT_EQ(plane.mNeedsFiltering, c.needsFiltering);
            EXPECT_EQ(plane.mHasMatrix, c.hasMatrix);
            // The plain column selection equals the plane's matrix only because the factors here
            // are 1; other factors scale its rows afterwards.
            EXPECT_EQ(plane.mPlaneMatrix,
                      SelectPlaneMatrixColumns(c.destination.mFormat, pars.mConversionMatrix, c.outputPlane));
            const bool normalised = (flags == kPlaneParsNormalisedWhenFiltering && c.needsFiltering) ||
                                    (flags == kPlaneParsNormalisedOtherwise && !c.needsFiltering);
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(plane.mSourcePlanes[i], c.sourcePlanes[i]);
                ExpectTransform(plane.mTexTransforms[i], normalised ? c.normalised[i] : c.texel[i], "chosen");

                Matrix3x3 normalisedOut;
                Matrix3x3 texelOut;
                // Asks for both forms directly, whatever the flags chose above, so a wrong choice
                // can be told from a wrong transform.
                const bool scaled = CImageConversionPars::GetPlaneTransforms(pars, &normalisedOut, &texelOut,
                                                                             c.sourcePlanes[i], c.outputPlane, false);
                ExpectTransform(texelOut, c.texel[i], "texel");
                ExpectTransform(normalisedOut, c.normalised[i], "normalised");
                // Checked in one direction only. A plane that needs no filtering must not report
                // scaling, but the table makes no claim about the return value of one that does.
                if (!c.needsFiltering) {
                    EXPECT_FALSE(scaled);
                }
            }
            // Slots past the feeding planes must hold zeros rather than identity, so that an
            // unused slot cannot pass for a real transform.
            for (int i = count; i < 4; ++i)
                ExpectTransform(plane.mTexTransforms[i], Matrix3x3::Zero(), "unused");
        }
    }
}

TEST(CImageConversionPars, IdentityConversionMatrixBetweenEqualSpecs)
{
    const CImageConversionPars pars(MakeTraits(k420Planar, 64, 32), MakeTraits(k420Planar, 64, 32), {});
    // The full matrix is identity here, yet the plane table expects mHasMatrix for I420 to I420.
    // That flag describes the matrix after its columns are selected for one plane, not the
    // conversion as a whole.
    EXPECT_EQ(pars.mConversionMatrix, CColorSpec::Matrix::Identity());
    EXPECT_EQ(pars.mPlacement, (CImageRect{0, 0, 64, 32}));
    EXPECT_EQ(pars.mRotation, kRotationUnchanged);
}

TEST(CImageConversionPars, DefaultOptionsDoNotShrink)
{
    // Without a scaling request the placement keeps the source's size.
    const CImageConversionPars pars(MakeTraits(kBGRA, 64, 32), MakeTraits(kBGRA, 32, 16), {});
    // The 64 x 32 placement does not fit the 32 x 16 destination, and the default options do not
    // permit resampling. The half-size NV12 row succeeds because it asks for kResampleHigh.
    EXPECT_EQ(pars.mResolvedScaling, kScalingImpossible);
    EXPECT_EQ(pars.mPlacement, (CImageRect{0, 0, 64, 32}));
}

TEST(CImageConversionPars, IgnoringThePlacementDropsItsOrigin)
{
    // The rectangle is exactly the source's size, 64 x 32, so its origin is the only thing it
    // adds. The plane table shows that origin as offsets of -32 and -16.
    const CImageConversionPars pars(MakeTraits(kRGBA, 64, 32), MakeTraits(kRGBA, 128, 64),
                                    WithScaling(kScalingNone, {32, 16, 96, 48}));
    CImageConversionPlanePars plane;
    ConfigureConversionPlane(plane, pars, CImageConversionSampleFactors(), 0, kPlaneParsIgnorePlacement);
    ExpectTransform(plane.mTexTransforms[0], kIdentity, "texel without the placement's origin");
    EXPECT_FALSE(plane.mNeedsFiltering);
}

TEST(CImageConversionPars, SampleFactorsScaleTheirPlanesRows)
{
    const CImageConversionPars pars(MakeTraits(k420SemiPlanarUV, 64, 32), MakeTraits(kBGRA, 64, 32), {});
    CImageConversionPlanePars base;
    ConfigureConversionPlane(base, pars, CImageConversionSampleFactors(), 0, 0);
    CImageConversionPlanePars scaled;
    ConfigureConversionPlane(scaled, pars, ScaledPlaneFactors(1, 2.0), 0, 0);
    // Rows 1 and 2 are the chroma plane's channels; the last entry goes with
    // the last feeding plane.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            // Luma keeps factor 1 in row 0. In row 3 only the last column is scaled, by the factor
            // of the last plane that feeds the output, which here is chroma.
            const double factor = (row == 1 || row == 2 || (row == 3 && column == 3)) ? 2.0 : 1.0;
            EXPECT_DOUBLE_EQ(scaled.mPlaneMatrix.At(row, column), factor * base.mPlaneMatrix.At(row, column))
                << row << "," << column;
        }

    const CImageConversionPars rgba(MakeTraits(kRGBA, 64, 32), MakeTraits(kRGBA, 64, 32), {});
    // Reuses the plane filled above, so configuring must replace the earlier contents completely.
    ConfigureConversionPlane(scaled, rgba, ScaledPlaneFactors(0, 0.5), 0, 0);
    // All four rows belong to the one plane.
    for (int row = 0; row < 4; ++row)
        EXPECT_DOUBLE_EQ(scaled.mPlaneMatrix.At(row, row), 0.5) << row;
    // The table expects no matrix for RGBA to RGBA with factors of 1. A factor of 0.5 alone makes
    // one necessary, even though the colours need no conversion.
    EXPECT_TRUE(scaled.mHasMatrix);
}

TEST(CImageConversionPars, CollectSourcePlanesPerPlaneRows)
{
    const CImageConversionPars pars(MakeTraits(k420SemiPlanarUV, 64, 32), MakeTraits(kBGRA, 64, 32), {});
    CColorSpec::Matrix selected;
    CColorSpec::Matrix perPlane[4];
    // Preset to -1 so that an index which was not written cannot be mistaken for plane 0.
    int32_t indices[4] = {-1, -1, -1, -1};
    ASSERT_EQ(CollectSourcePlanes(pars.mSourceTraits.mFormat, pars.mDestTraits.mFormat, pars.mConversionMatrix, 0,
                                  selected, perPlane, indices),
              2);
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 1);
    for (int column = 0; column < 4; ++column) {
        // Each plane's matrix numbers its rows from the plane's own first channel. Rows 1 and 2 of
        // the selected matrix therefore become rows 0 and 1 of the chroma plane, and the rows
        // beyond its channels are zero.
        EXPECT_EQ(perPlane[0].At(0, column), selected.At(0, column));
        EXPECT_EQ(perPlane[1].At(0, column), selected.At(1, column));
        EXPECT_EQ(perPlane[1].At(1, column), selected.At(2, column));
        for (int row = 1; row < 4; ++row)
            EXPECT_EQ(perPlane[0].At(row, column), 0.0);
        for (int row = 2; row < 4; ++row)
            EXPECT_EQ(perPlane[1].At(row, column), 0.0);
    }
    // A format without planes yields a count of 0, and the two optional outputs may then be null.
    EXPECT_EQ(CollectSourcePlanes({kAnyFormat}, {kBGRA}, pars.mConversionMatrix, 0, selected, nullptr, nullptr), 0);
}

TEST(CImageConversionPars, OutputRangeByDestination)
{
    struct Case {
        int32_t format;
        bool fullRange;
        uint32_t min;
        uint32_t max;
    };
    const Case cases[] = {
        {k420Planar, false, 16, 235}, {k422UYVY, false, 16, 235},      {k420Planar, true, 0, 255},
        {kBGRA, false, 0, 255},       {kRGBA64, false, 0, 0xFFFF},     {k420SemiPlanarUV16, true, 0, 0xFFFF},
        {kAnyFormat, false, 0, 0},
    };
    for (const Case& c : cases) {
        CImageTraits destination = MakeTraits(c.format, 64, 32);
        // Has to be set before the pars are built, since the constructor works out the range. The
        // flag moves the limits of the YUV formats, while BGRA spans 0 to 255 even without it.
        destination.mGeometry.mColorSpec.mFullRange = c.fullRange;
        const CImageConversionPars pars(MakeTraits(kBGRA, 64, 32), destination, {});
        EXPECT_EQ(pars.mOutputMin, c.min) << c.format;
        EXPECT_EQ(pars.mOutputMax, c.max) << c.format;
    }
}

TEST(ConversionPlaneTransforms, RotationsAndDegenerateSizes)
{
    // Each rotation maps the normalised corners (0, 0) and (1, 0) to these.
    const double corners[8][4] = {
        {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 0}, {0, 1, 0, 0}, {1, 0, 1, 1},
    };
    for (int32_t rotation = 0; rotation < 8; ++rotation) {
        const Matrix3x3 r = GetRotationMatrix(rotation);
        // The last column is the image of (0, 0), and adding the first column to it gives the
        // image of (1, 0). Code 1 expects (1, 0) and (0, 0), which is a left-to-right mirror.
        EXPECT_DOUBLE_EQ(r.At(0, 2), corners[rotation][0]) << rotation;
        EXPECT_DOUBLE_EQ(r.At(1, 2), corners[rotation][1]) << rotation;
        EXPECT_DOUBLE_EQ(r.At(0, 0) + r.At(0, 2), corners[rotation][2]) << rotation;
        EXPECT_DOUBLE_EQ(r.At(1, 0) + r.At(1, 2), corners[rotation][3]) << rotation;
    }
    // Codes outside 0 to 7 fall back to identity instead of failing.
    ExpectTransform(GetRotationMatrix(8), kIdentity, "unknown code");
    ExpectTransform(GetRotationMatrix(-1), kIdentity, "negative code");

    // The right edge lies left of the left edge, so the width is -5. The next rectangle has width
    // 0, and both must give a zero matrix rather than a division by zero or a mirrored one.
    const CImageRect negative{10, 10, 5, 20};
    const CImageRect collapsed{10, 10, 10, 20};
    ExpectTransform(BuildPlaneMatrix(1, 1, kPlaneMatrixHalfTexel, nullptr, -4, 32), Matrix3x3::Zero(),
                    "negative width");
    ExpectTransform(BuildPlaneMatrix(1, 1, kPlaneMatrixHalfTexel, &negative, 64, 32), Matrix3x3::Zero(),
                    "negative rectangle");
    ExpectTransform(BuildPlaneMatrix(1, 1, kPlaneMatrixHalfTexel, &collapsed, 64, 32), Matrix3x3::Zero(),
                    "collapsed rectangle");
    ExpectTransform(BuildPlaneMatrix(1, 1, kPlaneMatrixNormalised, nullptr, 0, 0), kIdentity,
                    "normalised without a rectangle");
    // Undoes the half-texel form for a half-size plane: the centre of its first texel, 1/64
    // across, goes back to 32 / 64 - 0.5 = 0.
    ExpectTransform(BuildInversePlaneMatrix(0.5, 0.5, kPlaneMatrixHalfTexel, nullptr, 64, 32),
                    Rows(32, 0, -0.5, 0, 16, -0.5), "inverse");

    // A source of negative width gives zero transforms, never infinities.
    const CImageConversionPars pars(MakeTraits(kRGBA, -16, 32), MakeTraits(kRGBA, 64, 32), {});
    Matrix3x3 normalised;
    Matrix3x3 texel;
    CImageConversionPars::GetPlaneTransforms(pars, &normalised, &texel, 0, 0, false);
    ExpectTransform(texel, Matrix3x3::Zero(), "texel");
    ExpectTransform(normalised, Matrix3x3::Zero(), "normalised");
    EXPECT_EQ(pars.mResolvedScaling, kScalingImpossible);
}
