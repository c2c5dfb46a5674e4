// The converter's diagnostics: field repetition, checksum, histograms, image
// comparison, the reference resampling and scaling, the spy check and the
// histogram statistics.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/imageconversion/converter/HistogramStatistics.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/imageconversion/converter/QVConverterSpecCheck.h"
#include "portable-core/imageconversion/converter/QVImageStatistics.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"

namespace {

// Sets format, size and aspect ratio and leaves the rest of the traits as constructed. A test that
// wants margins sets mGeometry.mOverscan on the result before it builds the image.
CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    return traits;
}

// Address of byte 0 of row y. Here y counts the rows of that plane, not picture lines, and nothing
// checks it against the plane's size. Callers index in bytes, so pixel x of a four-byte format is
// at 4 * x.
uint8_t* Row(CGuardPagedImage& image, int plane, int y)
{
    return image.GetPlane(plane) + y * image.GetSpec().GetPlaneRowBytes(plane);
}

class ConverterDiagnosticsTest : public ::testing::Test {
protected:
    // Must stay declared before mConverter: members are initialised in declaration order, and the
    // converter's initialiser reads this pointer.
    CCountedPtr<CCapturingRelayLogger> mCapture{new CCapturingRelayLogger};
    QVBasicConverter mConverter{CRelayLoggerPtr(mCapture.get())};
};

TEST_F(ConverterDiagnosticsTest, RepeatFieldCopiesOneFieldOverTheOther)
{
    // Four rows pair up completely. With five, the last row has no partner in the other field.
    for (bool fromOdd : {true, false})
        for (int rows : {4, 5}) {
            CGuardPagedImage image(MakeTraits(kLuma8, 16, rows));
            for (int y = 0; y < rows; ++y)
                std::memset(Row(image, 0, y), 10 + y, 16);
            EXPECT_TRUE(mConverter.RepeatField(image.GetSpec(), fromOdd));
            for (int y = 0; y < rows; ++y) {
                // From the odd field, rows 0 to 3 become 11, 11, 13, 13; from the even field 10,
                // 10, 12, 12. Row 4 stays 14 both ways: there is no row 5 to copy from, and as an
                // even row it is its own source.
                const int expected = (y == 4) ? 14 : fromOdd ? 10 + (y | 1) : 10 + (y & ~1);
                // Byte 15 is the last of the row, so a copy that stops short shows up here.
                EXPECT_EQ(Row(image, 0, y)[15], expected) << rows << " rows, row " << y;
            }
        }
}

TEST_F(ConverterDiagnosticsTest, RepeatFieldMovesThePictureOfEachPlaneOnly)
{
    // Rows are numbered into their bytes: byte x of row y is 16 y + x.
    auto number = [](CGuardPagedImage& image, int plane, int rows, int bytes) {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < bytes; ++x)
                Row(image, plane, y)[x] = static_cast<uint8_t>(16 * y + x);
    };
    // A margin column on each side: the luma picture is columns 1 to 16,
    // which move over the other field's; the margins stay.
    CImageTraits traits = MakeTraits(k420Planar, 18, 4);
    traits.mGeometry.mOverscan = {1, 0, 1, 0};
    CGuardPagedImage image(traits);
    number(image, 0, 4, 18);
    EXPECT_TRUE(mConverter.RepeatField(image.GetSpec(), true));
    for (int x = 0; x < 18; ++x) {
        const bool picture = x >= 1 && x <= 16;
        // Row 0 takes row 1 inside the picture only: column 1 becomes 17, while column 0 stays 0
        // and column 17 stays 17. Row 2 takes row 3 in the same way.
        EXPECT_EQ(Row(image, 0, 0)[x], picture ? 16 + x : x) << x;
        EXPECT_EQ(Row(image, 0, 2)[x], picture ? 48 + x : 32 + x) << x;
    }
    // An odd width: each chroma row holds width >> 1 elements, and the rows
    // that do not move keep every byte.
    CGuardPagedImage narrow(MakeTraits(k420Planar, 5, 4));
    // Row count and row length come from the buffer itself, so the loops below cover every byte of
    // the chroma plane, whatever the odd width rounds to.
    const int rowBytes = static_cast<int>(narrow.GetSpec().GetPlaneRowBytes(1));
    const int rows = static_cast<int>(narrow.GetPlaneSize(1)) / rowBytes;
    number(narrow, 1, rows, rowBytes);
    EXPECT_TRUE(mConverter.RepeatField(narrow.GetSpec(), true));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < rowBytes; ++x)
            EXPECT_EQ(Row(narrow, 1, y)[x], (y == 0 ? 16 : 16 * y) + x) << "row " << y << " byte " << x;
}

TEST_F(ConverterDiagnosticsTest, ChecksumOfPictureBytesOnly)
{
    CGuardPagedImage image(MakeTraits(k420Planar, 32, 8));
    for (int p = 0; p < 3; ++p)
        std::memset(image.GetPlane(p), 0, image.GetPlaneSize(p));
    // An all-zero picture gives 1, which keeps it distinct from the 0 returned for a missing plane
    // at the end of this test.
    EXPECT_EQ(mConverter.GetChecksum(image.GetSpec(), 0, 0), 1u);
    // Chroma planes are 16 by 4 here, so this is a byte in the last row of the second plane. It
    // shows that the sum goes beyond the luma.
    Row(image, 1, 3)[5] = 1;
    const uint32_t changed = mConverter.GetChecksum(image.GetSpec(), 0, 0);
    EXPECT_NE(changed, 1u);
    // A byte in the right margin or the bottom rows left out does not count.
    const uint32_t withMargins = mConverter.GetChecksum(image.GetSpec(), 2, 1);
    Row(image, 0, 7)[3] = 0;
    EXPECT_EQ(mConverter.GetChecksum(image.GetSpec(), 2, 1), withMargins);
    // Column 31 is one of the two right-hand columns left out, so the cropped checksum holds while
    // the checksum of the whole picture moves.
    Row(image, 0, 2)[31] = 9;
    EXPECT_EQ(mConverter.GetChecksum(image.GetSpec(), 2, 1), withMargins);
    EXPECT_NE(mConverter.GetChecksum(image.GetSpec(), 0, 0), changed);
    // Only this copy of the spec loses its plane pointer; the image keeps its own. One absent
    // plane makes the whole result 0, not a sum over the other two.
    CImageBufferSpec missing = image.GetSpec();
    missing.mPlanes[2] = nullptr;
    EXPECT_EQ(mConverter.GetChecksum(missing, 0, 0), 0u);
}

TEST_F(ConverterDiagnosticsTest, HistogramCountsAddUp)
{
    CGuardPagedImage image(MakeTraits(kBGRA, 7, 5));
    image.FillRandom(4);
    // The block must start at zero because ComputeHistogram adds to the counts it finds and does
    // not clear them.
    QVHistogramBlock block = {};
    ASSERT_TRUE(mConverter.ComputeHistogram(block, image.GetSpec(), 0, 0));
    for (int twice = 1; twice <= 2; ++twice) {
        for (int c = 0; c < 4; ++c) {
            uint64_t total = 0;
            for (uint64_t count : block[c]) {
                total += count;
            }
            // Each of the 7 * 5 = 35 pixels adds one count per component, so every histogram
            // totals 35 after the first call and 70 after the second.
            EXPECT_EQ(total, uint64_t(35 * twice)) << c;
        }
        if (twice == 1) {
            ASSERT_TRUE(mConverter.ComputeHistogram(block, image.GetSpec(), 0, 0));
        }
    }
    CImageBufferSpec missing = image.GetSpec();
    missing.mPlanes[0] = nullptr;
    EXPECT_FALSE(mConverter.ComputeHistogram(block, missing, 0, 0));
}

TEST_F(ConverterDiagnosticsTest, CompareImagesOfItselfAndOfOthers)
{
    // Odd sizes in guard-paged planes with a dense sampling: the neighbours
    // of the last column and row stay inside the picture.
    for (int32_t format : {kBGRA, k420Planar, kLuma8}) {
        CGuardPagedImage image(MakeTraits(format, 33, 17));
        image.FillRandom(5);
        std::array<float, 4> correlations;
        const std::array<float, 4> same =
            mConverter.CompareImages(image.GetSpec(), {}, image.GetSpec(), {}, &correlations, 2.5);
        // All four entries are checked for every format, so components that a format such as
        // kLuma8 does not hold must also report difference 0 and correlation 1.
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(same[c], 0.0f) << format;
            EXPECT_NEAR(correlations[c], 1.0f, 1e-5) << format;
        }
        CGuardPagedImage other(MakeTraits(format, 33, 17));
        other.FillRandom(6);
        const std::array<float, 4> differ =
            mConverter.CompareImages(image.GetSpec(), {}, other.GetSpec(), {}, &correlations, 1);
        // Different seeds give unrelated noise. The bounds are loose on purpose: chance
        // correlation over 561 pixels is around 1 / sqrt(561), or 0.04, far below 0.3.
        EXPECT_GT(differ[0], 10.0f) << format;
        EXPECT_LT(std::fabs(correlations[0]), 0.3f) << format;
    }
    // Every component counts, wherever the format keeps it: ARGB images
    // that differ only in blue differ in blue and nowhere else.
    CGuardPagedImage argb(MakeTraits(kARGB, 8, 4));
    argb.FillRandom(7);
    CGuardPagedImage bluer(MakeTraits(kARGB, 8, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            Row(argb, 0, y)[4 * x] = 255;
            // Copies alpha, red and green, the first three bytes in memory. Blue, the fourth, is
            // then changed by an amount that varies with position; pixel (0, 0) is XORed with 0
            // and stays equal.
            std::memcpy(Row(bluer, 0, y) + 4 * x, Row(argb, 0, y) + 4 * x, 3);
            Row(bluer, 0, y)[4 * x + 3] = static_cast<uint8_t>(Row(argb, 0, y)[4 * x + 3] ^ (x * 37 + y * 11));
        }
    const std::array<float, 4> blue = mConverter.CompareImages(argb.GetSpec(), {}, bluer.GetSpec(), {}, nullptr, 1);
    EXPECT_EQ(blue[0], 0.0f);
    EXPECT_EQ(blue[1], 0.0f);
    // Results are indexed by component, not by memory position: blue is byte 3 of an ARGB pixel
    // but entry 2 here.
    EXPECT_GT(blue[2], 10.0f);
    EXPECT_EQ(blue[3], 0.0f);
    // One sample gives nothing.
    CGuardPagedImage pixel(MakeTraits(kBGRA, 1, 1));
    EXPECT_EQ(mConverter.CompareImages(pixel.GetSpec(), {}, pixel.GetSpec(), {}, nullptr, 1)[0], 0.0f);
}

TEST_F(ConverterDiagnosticsTest, ReferenceScalingAndResampling)
{
    CGuardPagedImage source(MakeTraits(kBGRA, 21, 13));
    source.FillRandom(8);
    // At equal sizes both reproduce the source.
    CGuardPagedImage scaled(MakeTraits(kBGRA, 21, 13));
    // The return value counts the pixels written, 273 here; 0 means the call was refused.
    EXPECT_EQ(mConverter.ReferenceScale(source.GetSpec(), scaled.GetSpec()), 21 * 13);
    CGuardPagedImage resampled(MakeTraits(kBGRA, 21, 13));
    EXPECT_EQ(mConverter.ReferenceResample(source.GetSpec(), resampled.GetSpec(), 8, 8, &HannWindow, 1), 21 * 13);
    for (int y = 0; y < 13; ++y) {
        EXPECT_EQ(std::memcmp(Row(scaled, 0, y), Row(source, 0, y), 21 * 4), 0) << y;
        EXPECT_EQ(std::memcmp(Row(resampled, 0, y), Row(source, 0, y), 21 * 4), 0) << y;
    }
    // A constant picture stays constant at any size.
    CGuardPagedImage flat(MakeTraits(k420Planar, 30, 20));
    // Each plane gets its own value, 90, 91 or 92, so a mix-up between planes would be visible.
    for (int p = 0; p < 3; ++p)
        std::memset(flat.GetPlane(p), 90 + p, flat.GetPlaneSize(p));
    // From 30 by 20, size 11 shrinks in both directions and 47 enlarges. Both are odd, so the
    // chroma extents have to be rounded.
    for (int32_t size : {11, 47}) {
        CGuardPagedImage out(MakeTraits(k420Planar, size, size));
        EXPECT_GT(mConverter.ReferenceResample(flat.GetSpec(), out.GetSpec(), 4, 6, &BlackmanWindow, 1), 0);
        EXPECT_EQ(Row(out, 0, size / 2)[size / 2], 90);
        EXPECT_EQ(Row(out, 2, size / 4)[size / 4], 92);
        EXPECT_GT(mConverter.ReferenceScale(flat.GetSpec(), out.GetSpec()), 0);
        EXPECT_EQ(Row(out, 1, size / 2 - 1)[0], 91);
        // The rectangle is where writing is allowed. An empty text means that every byte outside
        // it still holds its poison.
        EXPECT_EQ(out.DescribeLostPoison({0, 0, double(size), double(size)}), "");
    }
    // Different formats are refused and nothing is written.
    CGuardPagedImage rgba(MakeTraits(kRGBA, 21, 13));
    // Both formats have four bytes per pixel and the sizes match; the component order alone is
    // enough for a refusal.
    EXPECT_EQ(mConverter.ReferenceScale(source.GetSpec(), rgba.GetSpec()), 0);
    EXPECT_EQ(mConverter.ReferenceResample(source.GetSpec(), rgba.GetSpec(), 4, 4, nullptr, 1), 0);
    EXPECT_EQ(rgba.DescribeLostPoison(), "");
}

TEST_F(ConverterDiagnosticsTest, SpyCheckLogsChangedProbesAndStaysInsideThePlanes)
{
    // Planes that end at their guard page and start on a page: no probe may
    // lie before or after them, so nothing faults.
    CGuardPagedImage tight(MakeTraits(kLuma8, 4096, 2));
    {
        // The probes are compared when the check is destroyed, so the inner block has to close
        // before the log is read.
        QVConverterSpecCheck check(tight.GetSpec(), CRelayLoggerPtr(mCapture.get()), false, "tight");
        EXPECT_EQ(check.GetProbeCount(), 0);
        EXPECT_EQ(check.GetRecordCount(), 2);
        EXPECT_EQ(check.GetAlignmentClass(), 0);
    }
    EXPECT_TRUE(mCapture->GetLines().empty());

    // A cropped picture has bytes of its plane around it to probe.
    CGuardPagedImage image(MakeTraits(k420Planar, 64, 16));
    CImageBufferSpec spec = image.GetSpec();
    spec.mGeometry.mOverscan = {4, 2, 4, 2};
    {
        QVConverterSpecCheck check(spec, CRelayLoggerPtr(mCapture.get()), true, "cropped");
        // An assertion, not an expectation, because probe 0 is dereferenced below.
        ASSERT_GT(check.GetProbeCount(), 0);
        for (int i = 0; i < check.GetProbeCount(); ++i) {
            const uint8_t* address = check.GetProbe(i).mAddress;
            bool inside = false;
            // A probe may lie in any of the three planes, so the results are combined before the
            // test.
            for (int p = 0; p < 3; ++p)
                inside |= address >= image.GetPlane(p) && address < image.GetPlane(p) + image.GetPlaneSize(p);
            EXPECT_TRUE(inside);
        }
        // Change the byte before the luma picture.
        uint8_t* before = const_cast<uint8_t*>(check.GetProbe(0).mAddress);
        *before ^= 0xFF;
    }
    EXPECT_EQ(mCapture->GetLines().size(), 1u);
    ASSERT_FALSE(mCapture->GetLines().empty());
    EXPECT_EQ(mCapture->GetLines()[0].level, 4);
    EXPECT_NE(mCapture->GetLines()[0].text.find("Spy check failed for cropped: ["), std::string::npos);

    // Plane starts 8 bytes off 16 class the buffer.
    CGuardPagedImage offset(MakeTraits(k420Planar, 64, 16), {8, 0});
    QVConverterSpecCheck halfAligned(offset.GetSpec(), CRelayLoggerPtr(), false, nullptr);
    EXPECT_EQ(halfAligned.GetAlignmentClass(), 2);
    // An offset of 3 bytes is not even a multiple of 8, which gives class 3 instead of 2.
    CGuardPagedImage odd(MakeTraits(kBGRA, 8, 2), {3, 0});
    QVConverterSpecCheck misaligned(odd.GetSpec(), CRelayLoggerPtr(), false, nullptr);
    EXPECT_EQ(misaligned.GetAlignmentClass(), 3);
}

TEST(HistogramStatistics, MeansDeviationsDistancesAndTexts)
{
    QVHistogramBlock block = {};
    block[0][128] = 1;
    double mean, deviation;
    GetHistogramMeanAndStdDev(block[0], mean, deviation);
    EXPECT_EQ(mean, 128);
    EXPECT_EQ(deviation, 0);
    block[1][10] = 1;
    block[1][20] = 1;
    GetHistogramMeanAndStdDev(block[1], mean, deviation);
    EXPECT_EQ(mean, 15);
    // The squared distances from 15 are 25 + 25 = 50, divided by the count less one. Dividing by
    // the count would give 5. The single count above must yield 0, not 0 / 0.
    EXPECT_NEAR(deviation, std::sqrt(50.0), 1e-12);

    CLogText text;
    PrintHistogramStats(text, block[1]);
    EXPECT_STREQ(text.GetText(), "[Mean:15.000 StdDev:7.071]");
    CLogText set;
    PrintHistogramSetStats(set, block);
    // The set values are plain averages over four components, empty ones included: (128 + 15) / 4
    // = 35.75 and 7.071 / 4 = 1.768.
    EXPECT_STREQ(set.GetText(), "[Mean:35.750 StdDev:1.768 ByComponent:[0:[128.000, 0.000] 1:[15.000, 7.071] "
                                "2:[0.000, 0.000] 3:[0.000, 0.000]]]");
    EXPECT_EQ(GetHistogramDistance(block[1], block[1]), 0);
    EXPECT_GT(GetHistogramDistance(block[0], block[1]), 0);
    // The smoothed differences f_1 to f_256 of d_0 to d_255, with d_255
    // repeated beyond it: one count moved from 0 to 1 gives f_1 = f_2 = 1/4;
    // one moved from 255 to 0 gives f_1 = f_254 = 1/4, f_255 = 3/4, f_256 = 1.
    struct Move {
        int from, to;
        // Sum and sum of squares of the absolute f values. For the move from 255 to 0 the sum is
        // 1/4 + 1/4 + 3/4 + 1 = 2.25; signed values would partly cancel, since one end gains a
        // count and the other loses it.
        double sum, squares;
    };
    for (const Move& move : {Move{0, 1, 0.5, 0.125}, Move{255, 0, 2.25, 1.6875}}) {
        QVHistogram first = {}, second = {};
        first[move.from] = 1;
        second[move.to] = 1;
        // The distance is the sample standard deviation of the 256 smoothed differences, hence the
        // divisor 255.
        EXPECT_DOUBLE_EQ(GetHistogramDistance(first, second),
                         std::sqrt((move.squares - move.sum * move.sum / 256) / 255))
            << move.from << " to " << move.to;
    }
    EXPECT_EQ(GetAverageHistogramDistance(block, block), 0);

    QVImageStatistics stats;
    stats.SetFromHistograms({kBGRA, kComponentOrderNormal}, CColorSpec{CColorSpec::kColorSpecDefault}, block);
    EXPECT_DOUBLE_EQ(stats.GetMeanLevel(), 35.75);
    CLogText printed;
    stats.Print(printed);
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix.
    EXPECT_EQ(std::string(printed.GetText()).rfind("[Mean:35.750 StdDev:1.768 Format: ", 0), 0u);
    EXPECT_NE(std::string(printed.GetText()).find(" ByComponent:[0:[128.000, 0.000] "), std::string::npos);
    QVImageStatistics shifted = stats;
    shifted.mMeans[0] += 3;
    shifted.mDeviations[1] += 4;
    // Deviation differences weigh twice as much as mean differences: 2 * 4 + 3 = 11.
    EXPECT_DOUBLE_EQ(stats.Distance(shifted), 2 * 4 + 3);
    stats.Reset();
    EXPECT_EQ(stats.mFormat.mPixelFormat, 0);
    EXPECT_EQ(stats.mColorSpec.GetWord(), CColorSpec::kColorSpecDefault);
}

}  // namespace
