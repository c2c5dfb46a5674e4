/*
 * Checks the colour conversion matrices of CColorSpec, from the packed word that selects them to
 * the 16-bit factors made from them. Most tests build a spec, let ComputeConversionMatrix fill a
 * matrix for a source and a destination format, and push colours through it with Apply. The
 * results are held against CTestColorModel, against known colours, or against the matrix for
 * another slot order. Further tests cover the adjustment matrix, the scaling to MulHigh factors
 * with its log lines, and the inversion helpers, including singular input.
 */
#include "portable-core/imageconversion/CColorSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "portable-core/imageconversion/CImageFormat.h"
#include "portable-core/imageconversion/ColorMatrixOperations.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"
#include "tests/support/imageconversion/CScopedGlobalRelayLogger.h"
#include "tests/support/imageconversion/CTestColorModel.h"

namespace {

using Matrix = CColorSpec::Matrix;

// Builds a spec in which only the matrix code and the range vary; standard, primaries and transfer
// stay at 5, 2 and 2. MakeSpec(6, true) gives the word 0x06020285. Codes up to 255 fit, as the
// matrix takes the top byte.
CColorSpec MakeSpec(uint32_t matrixCode, bool fullRange)
{
    return CColorSpec(0x00020205u | (fullRange ? 0x80u : 0u) | (matrixCode << 24));
}

// out = (in, 1) x M over the first three slots.
void Apply(const Matrix& matrix, const double in[3], double out[4])
{
    // Colours are row vectors, so row 3 of the matrix holds the offsets and the trailing 1
    // switches them on. Without it, the shift of black and of the chroma centre would be lost.
    const double vector[4] = {in[0], in[1], in[2], 1};
    for (int column = 0; column < 4; ++column) {
        out[column] = 0;
        for (int row = 0; row < 4; ++row)
            out[column] += vector[row] * matrix.At(row, column);
    }
}

const CImageFormat kPlanar{k420Planar, kComponentOrderNormal};
const CImageFormat kRGBAFormat{kRGBA, kComponentOrderNormal};
const CImageFormat kBGRAFormat{kBGRA, kComponentOrderNormal};
const CImageFormat kARGBFormat{kARGB, kComponentOrderNormal};

// Every code of the matrix table: named, unspecified, reserved and any.
const uint32_t kAllMatrixCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255};

TEST(CColorSpec, WordLayout)
{
    // A different value in each field exposes a swapped or shifted one. From the top byte down the
    // word holds matrix 09, transfer 06 and primaries A1; the low byte 85 splits into the range
    // bit 0x80 and the standard 5 in the lower seven bits.
    const CColorSpec spec(0x0906A185);
    EXPECT_EQ(spec.mVideoStandard, 5u);
    EXPECT_EQ(spec.mFullRange, 1u);
    EXPECT_EQ(spec.mPrimaries, 0xA1u);
    EXPECT_EQ(spec.mTransfer, 6u);
    EXPECT_EQ(spec.mMatrix, 9u);
    EXPECT_EQ(spec.GetWord(), 0x0906A185u);
    EXPECT_EQ(CColorSpec().GetWord(), CColorSpec::kColorSpecDefault);
}

TEST(CColorSpec, Matches)
{
    struct Case {
        uint32_t a, b;
        bool matches;
    };
    // A field with all its bits set matches any value of that field, on either side. The range bit
    // has no such value of its own: 0x02020205 and 0x02020285 differ in that bit alone and do not
    // match. It is disregarded only when the whole spec is any.
    const Case cases[] = {
        {0x02020205, 0x02020205, true},
        // Any matches every spec, whatever its range bit.
        {0xFFFFFF7F, 0x01010185, true},
        {0x01010185, 0xFFFFFFFF, true},
        {0x02020205, 0x02020285, false},  // ranges differ
        {0x0101017F, 0x01010105, true},   // any standard
        {0xFF010105, 0x06010105, true},   // any matrix
        {0x01FF0105, 0x01100105, true},   // any transfer
        {0x0101FF05, 0x01010905, true},   // any primaries
        {0x06010105, 0x01010105, false},
        {0x01010104, 0x01010105, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CColorSpec::Matches(CColorSpec(c.a), CColorSpec(c.b)), c.matches) << std::hex << c.a << " " << c.b;
}

TEST(CColorSpec, FixedMatrixAndSameMatrixGroups)
{
    // One letter per entry of kAllMatrixCodes, in its order. The dashes fall on 1, 4 and 7, so at
    // video range each other code listed, reserved ones and 255 included, uses the fixed matrix.
    std::string fixed;
    for (uint32_t code : kAllMatrixCodes)
        fixed += CColorSpec::UsesFixedMatrix(MakeSpec(code, false)) ? 'F' : '-';
    EXPECT_EQ(fixed, "F-FF-FF-FFFFF");
    // The fixed matrix belongs to video range: code 6 has it above and loses it at full range.
    EXPECT_FALSE(CColorSpec::UsesFixedMatrix(MakeSpec(6, true)));

    EXPECT_TRUE(CColorSpec::HasSameMatrix(MakeSpec(6, false), MakeSpec(9, false)));
    EXPECT_TRUE(CColorSpec::HasSameMatrix(MakeSpec(1, false), MakeSpec(1, false)));
    EXPECT_FALSE(CColorSpec::HasSameMatrix(MakeSpec(6, false), MakeSpec(1, false)));
    // Lacking the fixed matrix does not make two codes equal: 4 and 7 each keep their own. Range
    // counts too, as the next check shows.
    EXPECT_FALSE(CColorSpec::HasSameMatrix(MakeSpec(4, false), MakeSpec(7, false)));
    EXPECT_FALSE(CColorSpec::HasSameMatrix(MakeSpec(6, false), MakeSpec(6, true)));
}

TEST(CColorSpec, ConversionsAgreeWithTheColourModel)
{
    // The constant seed gives the same samples on each run with a given standard library, so a
    // failure can be repeated.
    std::mt19937 generator(40);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Matrix identity = Matrix::Identity();
    for (uint32_t code : kAllMatrixCodes)
        for (bool fullRange : {false, true}) {
            SCOPED_TRACE("matrix " + std::to_string(code) + (fullRange ? " full" : " video"));
            const CColorSpec spec = MakeSpec(code, fullRange);
            const CTestColorModel model(static_cast<int>(code), fullRange);
            Matrix toYUV;
            Matrix toRGB;
            // The same spec stands on both sides and the adjustment is the identity, so the only
            // thing at work is the step between RGB and YUV for this code and range.
            CColorSpec::ComputeConversionMatrix(toYUV, spec, kRGBAFormat, kPlanar, spec, identity);
            CColorSpec::ComputeConversionMatrix(toRGB, spec, kPlanar, kRGBAFormat, spec, identity);
            for (int i = 0; i < 200; ++i) {
                const double rgb[3] = {unit(generator), unit(generator), unit(generator)};
                double expected[3];
                model.RGBToYUV(rgb, expected);
                double yuv[4];
                Apply(toYUV, rgb, yuv);
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(yuv[c], expected[c], 1e-6) << "to YUV, component " << c;
                // The fourth output is the constant slot. It must stay 1, or a matrix applied
                // after this one would get scaled offsets.
                EXPECT_NEAR(yuv[3], 1.0, 1e-12);

                double back[3];
                model.YUVToRGB(expected, back);
                double converted[4];
                // Fed with the model's YUV rather than the output of toYUV, so that an error in
                // one matrix cannot be cancelled by the opposite error in the other.
                Apply(toRGB, expected, converted);
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(converted[c], back[c], 1e-6) << "to RGB, component " << c;
            }
        }
}

TEST(CColorSpec, YUVToYUVAcrossMatricesAndRanges)
{
    std::mt19937 generator(41);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Matrix identity = Matrix::Identity();
    const uint32_t codes[] = {1, 4, 6, 7, 9};
    for (uint32_t from : codes)
        for (uint32_t to : codes)
            for (int ranges = 0; ranges < 4; ++ranges) {
                // The counter holds both ranges: bit 0 is the source's, bit 1 the destination's. A
                // value of 2 converts video range to full range.
                const bool fromFull = ranges & 1;
                const bool toFull = ranges & 2;
                const CColorSpec source = MakeSpec(from, fromFull);
                const CColorSpec destination = MakeSpec(to, toFull);
                Matrix matrix;
                CColorSpec::ComputeConversionMatrix(matrix, source, kPlanar, kPlanar, destination, identity);
                // This shortcut needs equality to the last bit, unlike the tolerance used for the
                // computed matrices below.
                if (CColorSpec::HasSameMatrix(source, destination)) {
                    // 6 and 9 count as one group: no conversion at all.
                    EXPECT_EQ(matrix, identity) << from << " " << to;
                    continue;
                }
                const CTestColorModel sourceModel(static_cast<int>(from), fromFull);
                const CTestColorModel destinationModel(static_cast<int>(to), toFull);
                for (int i = 0; i < 50; ++i) {
                    const double rgb[3] = {unit(generator), unit(generator), unit(generator)};
                    double yuv[3];
                    // Both models encode the same RGB colour, which gives the input and the
                    // expected output without using any matrix under test.
                    sourceModel.RGBToYUV(rgb, yuv);
                    double expected[3];
                    destinationModel.RGBToYUV(rgb, expected);
                    double converted[4];
                    Apply(matrix, yuv, converted);
                    for (int c = 0; c < 3; ++c)
                        ASSERT_NEAR(converted[c], expected[c], 1e-6) << from << "->" << to << " ranges " << ranges;
                }
            }
}

TEST(CColorSpec, VideoRangeBlackAndWhite)
{
    Matrix toRGB;
    const CColorSpec spec(CColorSpec::kColorSpecDefault);
    CColorSpec::ComputeConversionMatrix(toRGB, spec, kPlanar, kRGBAFormat, spec, Matrix::Identity());
    double rgb[4];
    // Video range puts luma between 16 and 235 and centres chroma on 128. The luma gain is
    // therefore 255/219, and white gives (235 - 16)/255 x 255/219 = 1. At the centre the chroma
    // terms cancel against the offsets, leaving R, G and B equal.
    const double black[3] = {16 / 255.0, 128 / 255.0, 128 / 255.0};
    Apply(toRGB, black, rgb);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rgb[c], 0.0, 1e-12);
    const double white[3] = {235 / 255.0, 128 / 255.0, 128 / 255.0};
    Apply(toRGB, white, rgb);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rgb[c], 1.0, 1e-12);
}

TEST(CColorSpec, SlotPermutationOfThePixelLayouts)
{
    const CColorSpec spec(CColorSpec::kColorSpecDefault);
    const Matrix identity = Matrix::Identity();
    Matrix logical;
    // The reference for the checks below: rows are Y, U, V and the constant, columns are R, G, B
    // and alpha. Other layouts must hold these same numbers in other places, hence the exact
    // comparisons.
    CColorSpec::ComputeConversionMatrix(logical, spec, kPlanar, kRGBAFormat, spec, identity);

    // ARGB: the constant lands in the alpha slot, so alpha comes out as 1.
    Matrix argb;
    CColorSpec::ComputeConversionMatrix(argb, spec, kPlanar, kARGBFormat, spec, identity);
    const double grey[3] = {0.5, 0.5, 0.5};
    double out[4];
    Apply(argb, grey, out);
    EXPECT_NEAR(out[0], 1.0, 1e-12);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(argb.At(row, 1), logical.At(row, 0));  // R in slot 1
        EXPECT_EQ(argb.At(row, 3), logical.At(row, 2));  // B in slot 3
    }

    // NV21 reads V before U; BGRA writes B first.
    Matrix fromVU;
    CColorSpec::ComputeConversionMatrix(fromVU, spec, CImageFormat{k420SemiPlanarVU, 0x0123}, kBGRAFormat, spec,
                                        identity);
    // Rows follow the order in which the source is read and columns the order in which the
    // destination is written. For column 0, the factor from U to R moves from (1, 0) to (2, 2).
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(fromVU.At(2, 2 - column), logical.At(1, column));  // U read from slot 2
        EXPECT_EQ(fromVU.At(1, 2 - column), logical.At(2, column));  // V read from slot 1
    }

    // Packed 4:2:2 is read as (V, Y, U) and written as (U, Y, V).
    Matrix fromUYVY;
    CColorSpec::ComputeConversionMatrix(fromUYVY, spec, CImageFormat{k422UYVY, 0x0123}, kRGBAFormat, spec, identity);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(fromUYVY.At(1, column), logical.At(0, column));
        EXPECT_EQ(fromUYVY.At(2, column), logical.At(1, column));
        EXPECT_EQ(fromUYVY.At(0, column), logical.At(2, column));
    }
    Matrix toUYVY;
    Matrix toPlanar;
    CColorSpec::ComputeConversionMatrix(toUYVY, spec, kRGBAFormat, CImageFormat{k422UYVY, 0x0123}, spec, identity);
    CColorSpec::ComputeConversionMatrix(toPlanar, spec, kRGBAFormat, kPlanar, spec, identity);
    // U and V change places between reading and writing this layout, so output of toUYVY cannot be
    // passed straight to fromUYVY; the chroma slots would be exchanged.
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(toUYVY.At(row, 1), toPlanar.At(row, 0));
        EXPECT_EQ(toUYVY.At(row, 0), toPlanar.At(row, 1));
        EXPECT_EQ(toUYVY.At(row, 2), toPlanar.At(row, 2));
    }
}

TEST(CColorSpec, AdjustmentIsAppliedInRGB)
{
    // YUV to YUV with the same spec but an adjustment builds the full
    // product; saturation -1 leaves no chroma.
    const CColorSpec spec(CColorSpec::kColorSpecDefault);
    Matrix matrix;
    // Equal specs alone would give the identity, as in the YUV to YUV test, and the adjustment
    // would be dropped. At saturation -1 R, G and B become equal, which in YUV means both chroma
    // values sit at 128/255.
    CColorSpec::ComputeConversionMatrix(matrix, spec, kPlanar, kPlanar, spec, MakeColorAdjustmentMatrix(0, 0, -1));
    const double colour[3] = {100 / 255.0, 40 / 255.0, 200 / 255.0};
    double out[4];
    Apply(matrix, colour, out);
    EXPECT_NEAR(out[1], 128 / 255.0, 1e-9);
    EXPECT_NEAR(out[2], 128 / 255.0, 1e-9);
    EXPECT_FALSE(matrix == Matrix::Identity());
}

TEST(MakeColorAdjustmentMatrix, ClampsAndShapes)
{
    // Exact equality holds because out-of-range arguments are clamped to -1..1 before the matrix
    // is built, and a NaN counts as 0.
    EXPECT_EQ(MakeColorAdjustmentMatrix(0, 0, 0), Matrix::Identity());
    EXPECT_EQ(MakeColorAdjustmentMatrix(2, 0, 0), MakeColorAdjustmentMatrix(1, 0, 0));
    EXPECT_EQ(MakeColorAdjustmentMatrix(0, -3, 5), MakeColorAdjustmentMatrix(0, -1, 1));
    EXPECT_EQ(MakeColorAdjustmentMatrix(std::nan(""), 0, 0), Matrix::Identity());

    // Saturation -1: the mean of R, G and B.
    const Matrix grey = MakeColorAdjustmentMatrix(0, 0, -1);
    const double colour[3] = {0.9, 0.3, 0.0};
    double out[4];
    Apply(grey, colour, out);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(out[c], 0.4, 1e-12);
    // Contrast scales around 0.5; brightness shifts.
    const Matrix contrast = MakeColorAdjustmentMatrix(0, 1, 0);
    const double mid[3] = {0.5, 0.75, 0.25};
    Apply(contrast, mid, out);
    // Contrast 1 doubles the distance from 0.5: 0.75 lies 0.25 above it and ends at 1.0, while 0.5
    // itself does not move.
    EXPECT_NEAR(out[0], 0.5, 1e-12);
    EXPECT_NEAR(out[1], 1.0, 1e-12);
    EXPECT_NEAR(out[2], 0.0, 1e-12);
    Apply(MakeColorAdjustmentMatrix(0.25, 0, 0), mid, out);
    EXPECT_NEAR(out[0], 0.75, 1e-12);
}

TEST(CColorSpec, MulHighOfBT601VideoToBGRA)
{
    const CColorSpec spec(CColorSpec::kColorSpecDefault);
    Matrix matrix;
    CColorSpec::ComputeConversionMatrix(matrix, spec, kPlanar, kBGRAFormat, spec, Matrix::Identity());
    int16_t scaled[16];
    CColorSpec::ScaleMatrixToMulHigh(scaled, matrix, kPlanar, kBGRAFormat);
    // Stored row by row for Y, U, V and the constant, with columns B, G, R and alpha. The scale is
    // 2^13, seen in the 8192 of the constant; at 2^14 the U to B factor of about 2.017 would not
    // fit 16 bits. Fractions are cut towards zero: 255/219 x 8192 = 9538.63 becomes 9538.
    const int16_t expected[16] = {9538, 9538, 9538, 0,    16525, -3209, 0,     0,
                                  0,    -6659, 13074, 0,   -8893, 4355,  -7161, 8192};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(scaled[i], expected[i]) << "entry " << i;
}

TEST(CColorSpec, MulHighClampsAndLogsOutOfRangeFactors)
{
    // The logger is installed before any scaling and stays for the whole test, while capture keeps
    // a reference through which the lines are read.
    CCountedPtr<CCapturingRelayLogger> capture(new CCapturingRelayLogger);
    CScopedGlobalRelayLogger installed(capture);
    int16_t scaled[16];

    // RGB to YUV scales by 2^15: the unity constant rounds to 32767 silently.
    const CColorSpec spec(CColorSpec::kColorSpecDefault);
    Matrix toYUV;
    CColorSpec::ComputeConversionMatrix(toYUV, spec, kRGBAFormat, kPlanar, spec, Matrix::Identity());
    CColorSpec::ScaleMatrixToMulHigh(scaled, toYUV, kRGBAFormat, kPlanar);
    EXPECT_EQ(scaled[15], 32767);
    // Also ensures that the lines counted at the end come from the second call alone.
    EXPECT_TRUE(capture->GetLines().empty());

    // RGB to RGB scales by 2^14; factors past the rounding margin are logged.
    Matrix matrix = Matrix::Identity();
    // Each factor is judged after scaling: 5.0 x 16384 = 81920 is far outside 16 bits, while
    // -2.000006 x 16384 = -32768.098 is within about 0.1 of the limit and is clamped without a
    // message.
    matrix.m[0] = 5.0;
    matrix.m[5] = -2.0000062;  // -32768.1 and a bit: logged too
    matrix.m[10] = -2.000006;  // -32768.098: only rounding, silent
    matrix.m[1] = std::nan("");
    // The two formats only choose the scale here. Entries keep their index even though the
    // destination is BGRA, since slot order is settled when the matrix is computed.
    CColorSpec::ScaleMatrixToMulHigh(scaled, matrix, kRGBAFormat, kBGRAFormat);
    EXPECT_EQ(scaled[0], 32767);
    EXPECT_EQ(scaled[5], -32768);
    EXPECT_EQ(scaled[10], -32768);
    // A NaN has no nearest limit, so it is stored as 0, but it is still logged.
    EXPECT_EQ(scaled[1], 0);
    EXPECT_EQ(scaled[15], 16384);
    const auto lines = capture->GetLines();
    // Entries 0, 1 and 5 are reported in index order, each with its scaled value instead of the
    // original factor. Entry 10 adds no line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Color matrix MulHigh factor 0 out of range (81920.00).");
    EXPECT_EQ(lines[0].level, 5);
    EXPECT_EQ(lines[0].origin,
              "static void CColorSpec::ScaleMatrixToMulHigh(short *, const CColorSpec::Matrix &, const CImageFormat &, "
              "const CImageFormat &)");
    EXPECT_EQ(lines[1].text, "Color matrix MulHigh factor 1 out of range (nan).");
    EXPECT_EQ(lines[2].text, "Color matrix MulHigh factor 5 out of range (-32768.10).");
}

TEST(InvertMatrix, InversesAndSingularMatrices)
{
    const Matrix rgbToYUV = CColorSpec::MakeRGBToYUVMatrix(CColorSpec(0x01020205));
    Matrix inverse;
    InvertMatrix4(inverse, rgbToYUV);
    // Checks the inverse by its effect, so no table of expected entries is needed.
    const Matrix product = rgbToYUV * inverse;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[i], Matrix::Identity().m[i], 1e-12);

    Matrix singular = Matrix::Identity();
    singular.At(2, 2) = 0;
    // Input and output are the same object, so the inversion must cope with overwriting its
    // source. The zeroed diagonal entry leaves an empty row, and a matrix without an inverse
    // yields all zeros, down to the last entry.
    InvertMatrix4(singular, singular);
    for (double value : singular.m)
        EXPECT_EQ(value, 0.0);

    // Only the last row couples two axes. Its inverse entry is -1 x 0.5 = -0.5, in the same
    // corner, which a transposed result would get wrong.
    const double three[9] = {2, 0, 0, 0, 4, 0, 1, 0, 1};
    double inverted[9];
    InvertMatrix3(inverted, three);
    const double expected[9] = {0.5, 0, 0, 0, 0.25, 0, -0.5, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(inverted[i], expected[i], 1e-15);
    // The second row is twice the first, so the determinant is 0 although no row is empty.
    const double flat[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    InvertMatrix3(inverted, flat);
    for (double value : inverted)
        EXPECT_EQ(value, 0.0);
}

TEST(CColorSpec, SelfTestPasses) { EXPECT_TRUE(CColorSpec::SelfTest()); }

TEST(CColorSpec, MatchesWithinTolerance)
{
    // Each element is compared by itself: b is off by 0.00009 in two places and passes, while c is
    // off by 0.0002 in one and fails.
    const double a[3] = {0.5, 0.25, 1.0};
    const double b[3] = {0.50009, 0.25, 0.99991};
    const double c[3] = {0.5002, 0.25, 1.0};
    EXPECT_TRUE(CColorSpec::MatchesWithinTolerance(a, b, 3, 1e-4));
    EXPECT_FALSE(CColorSpec::MatchesWithinTolerance(a, c, 3, 1e-4));
    // Comparisons with NaN are false, so a check written as "difference above the limit" would let
    // this one pass.
    const double nan[3] = {std::nan(""), 0.25, 1.0};
    EXPECT_FALSE(CColorSpec::MatchesWithinTolerance(a, nan, 3, 1e-4));
}

}  // namespace
