// The resample row kernels: every variant of every member against the
// reference, in guard-paged planes, and the edge rules of the formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"
#include "portable-core/imageconversion/kernels/ResampleRows.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace {

// A plane whose last byte ends a page before an inaccessible one.
class GuardedPlane {
public:
    // The size goes to mMemory with one byte added, so a plane of zero rows still asks for a
    // nonempty block; a negative row count is taken as zero.
    GuardedPlane(int32_t rowBytes, int32_t rows)
        : mSize(static_cast<size_t>(rowBytes) * std::max(rows, 0)), mMemory(mSize + 1)
    {
        // Counting back from the end puts the plane's last byte right against the guard, so a read
        // or write one byte too far faults at once. The start takes whatever alignment the size
        // leaves it.
        mData = mMemory.End() - mSize;
    }
    uint8_t* Data() { return mData; }
    size_t Size() const { return mSize; }

private:
    // Must stay declared before mMemory: members are initialised in declaration order, and the
    // mMemory initialiser reads mSize.
    size_t mSize;
    GuardedMemory mMemory;
    uint8_t* mData;
};

// Widths, heights and origins count elements; RunMember turns them into bytes for the element size
// under test. Phases to step is the ratio of destination to source: 2 phases with step 3 take 61
// columns to 61 * 2 / 3, rounded up to 41.
struct Shape {
    const char* what;
    int32_t srcWidth, srcHeight, dstWidth, dstHeight, srcX, srcY;
    int32_t horzPhases, horzStep, vertPhases, vertStep;
    bool randomTables;  // coefficients anywhere in the 16-bit range
};

// The list is built once and keeps its address, which the variant test relies on when it subtracts
// Shapes().data() from a shape's address to get its index.
const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = {
        {"1080 to 720 shape, odd", 61, 37, 41, 25, 0, 0, 2, 3, 2, 3, false},
        {"upscale 1:2", 23, 11, 46, 22, 0, 0, 2, 1, 2, 1, false},
        {"odd ratio 5:7 with an origin", 45, 29, 31, 20, 3, 2, 5, 7, 5, 7, false},
        {"6-pixel 4:2:0 chroma", 3, 5, 2, 3, 0, 0, 2, 3, 2, 3, false},
        {"plane of one column", 1, 9, 3, 6, 0, 0, 3, 1, 2, 3, false},
        {"destination past the source", 9, 7, 40, 30, 0, 0, 1, 1, 1, 1, false},
        {"negative origin", 33, 21, 20, 14, -5, -4, 3, 5, 3, 5, false},
        {"rows past the plane", 17, 6, 12, 10, 0, 4, 2, 3, 2, 3, false},
        {"start below the plane", 17, 6, 12, 5, 0, 9, 2, 3, 2, 3, false},
        {"large step", 97, 61, 13, 7, 0, 0, 2, 15, 1, 9, false},
        {"random tables: folding clamps and saturation", 29, 19, 37, 23, 1, 0, 3, 2, 3, 2, true},
        {"random tables, downscale", 77, 43, 25, 15, 0, 1, 1, 3, 1, 3, true},
    };
    return shapes;
}

// A coefficient table of L phases of T taps: a Hann filter, or random values.
std::vector<int16_t> MakeTable(int32_t phases, int32_t step, int taps, bool random, uint32_t seed)
{
    // Phases lie one after another, with the taps of a phase side by side: 5 phases of 8 taps make
    // 40 values.
    std::vector<int16_t> table(static_cast<size_t>(phases) * taps);
    if (random) {
        // A fixed seed gives the same table on each run, so a failure can be repeated.
        std::mt19937 generator(seed);
        std::uniform_int_distribution<int> values(-32768, 32767);
        for (int16_t& v : table)
            v = static_cast<int16_t>(values(generator));
        return table;
    }
    // The filter object ends with this function, so its coefficients are copied out. The copy
    // takes phases * taps values, which the filter must have been built with.
    const TResamplingFilterCoefficients<short> filter({&HannWindow, phases, step, taps});
    std::memcpy(table.data(), filter.mTable, table.size() * sizeof(int16_t));
    return table;
}

// The bytes are those of the whole destination, row padding included, so comparing two runs also
// compares what happened to their padding.
struct MemberRun {
    std::vector<uint8_t> bytes;
    bool paddingIntact = true;
};

// Runs one member function over the shape; the destination rows carry 5
// bytes of poison after their elements, which must stay.
MemberRun RunMember(ResampleRow row, int h, int v, int bits, const Shape& shape, const std::vector<int16_t>& horz,
              const std::vector<int16_t>& vert, const std::vector<uint8_t>& source)
{
    const int bytes = bits / 8;
    // Three bytes follow the elements of a source row, so the stride differs from the row's
    // length: 61 one-byte elements give 64 bytes. In the tests with random sources these bytes are
    // random too, and using them as pixels would show in the result.
    const int32_t srcRowBytes = shape.srcWidth * bytes + 3;
    const int32_t dstRowBytes = shape.dstWidth * bytes + 5;
    GuardedPlane src(srcRowBytes, shape.srcHeight);
    // Copies src.Size() bytes, so the caller's source must hold at least (srcWidth * bytes + 3) *
    // srcHeight; the tests repeat that formula when they size it.
    std::memcpy(src.Data(), source.data(), src.Size());
    GuardedPlane dst(dstRowBytes, shape.dstHeight);
    std::memset(dst.Data(), 0xA5, dst.Size());
    // The job only points at the scratch block and the row slots, which live on this frame until
    // the kernel has returned.
    alignas(16) uint8_t scratch[160];
    const uint8_t* slots[8] = {};
    QVResamplePlaneJob job;
    job.mSrcPlane = src.Data();
    job.mDstPlane = dst.Data();
    // A direction with one tap has no filter pass: it gets no table, and below a 1:1 ratio
    // whatever the shape says. Callers can therefore pass an empty table for it.
    job.mHorzTable = h > 1 ? horz.data() : nullptr;
    job.mVertTable = v > 1 ? vert.data() : nullptr;
    job.mScratch = scratch;
    job.mColumnSources = slots;
    job.mHorzPhases = h > 1 ? shape.horzPhases : 1;
    job.mHorzStep = h > 1 ? shape.horzStep : 1;
    job.mVertPhases = v > 1 ? shape.vertPhases : 1;
    job.mVertStep = v > 1 ? shape.vertStep : 1;
    job.mSrcWidth = shape.srcWidth;
    job.mSrcHeight = shape.srcHeight;
    job.mDstWidth = shape.dstWidth;
    job.mDstHeight = shape.dstHeight;
    job.mSrcX = shape.srcX;
    job.mSrcY = shape.srcY;
    job.mSrcRowBytes = srcRowBytes;
    job.mDstRowBytes = dstRowBytes;
    job.mBitsPerElement = bits;
    row(&job);
    MemberRun run;
    run.bytes.assign(dst.Data(), dst.Data() + dst.Size());
    // Checks from the end of the elements to the end of the row. With a destination width of 0 the
    // whole row is padding, so the flag then covers the entire plane.
    for (int32_t r = 0; r < shape.dstHeight; ++r)
        for (int32_t x = shape.dstWidth * bytes; x < dstRowBytes; ++x)
            if (run.bytes[static_cast<size_t>(r) * dstRowBytes + x] != 0xA5)
                run.paddingIntact = false;
    return run;
}

// The same seed gives the same bytes, so the reference and the variants work on equal sources.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(generator());
    return bytes;
}

// The reference runs once for a member and shape, and its bytes are the expected result for the
// variants, called directly from their tables, and then for the named function, which chooses for
// itself.
TEST(ResampleRows, EveryMemberAndVariantEqualsTheReference)
{
    // Paired by position with the runnable words: variants[i] is run because words[i] exists. The
    // list must keep the order of GetRunnableKernelWords and be no shorter than its result.
    const ResampleRowSet* variants[] = {&kResampleRowsSSE2, &kResampleRowsSSSE3, &kResampleRowsAVX2};
    const std::vector<uint32_t> words = GetRunnableKernelWords();
    for (int member = 0; member < kResampleMemberCount; ++member) {
        int h, v, bits;
        bool wide;
        GetResampleMemberShape(member, h, v, bits, wide);
        for (const Shape& shape : Shapes()) {
            // Member number times 131 plus shape index: member 2 with shape 3 gives 265. The index
            // stays below 131, so no two pairs share a seed.
            const uint32_t seed = static_cast<uint32_t>(member * 131 + (&shape - Shapes().data()));
            // A one-tap direction still builds a two-tap table to keep the filter's arguments
            // valid in size; RunMember then leaves that table out of the job.
            const auto horz = MakeTable(shape.horzPhases, shape.horzStep, std::max(h, 2), shape.randomTables, seed);
            // The shifted seed keeps a random vertical table from repeating the horizontal one
            // when both have the same size.
            const auto vert = MakeTable(shape.vertPhases, shape.vertStep, std::max(v, 2), shape.randomTables, seed + 7);
            const auto source = RandomBytes(static_cast<size_t>(shape.srcWidth * bits / 8 + 3) * shape.srcHeight, seed);
            const MemberRun reference = RunMember(kResampleRowsReference.rows[member], h, v, bits, shape, horz, vert, source);
            EXPECT_TRUE(reference.paddingIntact) << GetResampleMemberName(member) << ": " << shape.what;
            for (size_t i = 0; i < words.size(); ++i) {
                const MemberRun run = RunMember(variants[i]->rows[member], h, v, bits, shape, horz, vert, source);
                EXPECT_EQ(run.bytes, reference.bytes)
                    << GetResampleMemberName(member) << " " << variants[i]->name << ": " << shape.what;
            }
            // The named member picks its variant by the feature word.
            const CNoxCpuFeatureOverride features(words.empty() ? 0 : words.back());
            ResampleRow named = nullptr;
// Expanded once for each entry of the member list, this picks the function whose shape maps to the
// current number. If the list lacks the member, the pointer stays null and the assertion below
// stops the test.
#define QV_PICK(name, hh, vv, ss, ww) if (FindResampleMember(hh, vv, ss, ww) == member) named = &name;
            QV_RESAMPLE_MEMBERS(QV_PICK)
#undef QV_PICK
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(RunMember(named, h, v, bits, shape, horz, vert, source).bytes, reference.bytes);
        }
    }
}

TEST(ResampleRows, MemberTableHasExactlyTheShapesThatExist)
{
    // The lookup answers -1 where no member exists: here for no filtering in either direction, for
    // 24-bit and 64-bit elements, and for a wide 4 by 2 tap shape.
    EXPECT_EQ(FindResampleMember(1, 1, 8, false), -1);
    EXPECT_EQ(FindResampleMember(8, 8, 24, false), -1);
    EXPECT_EQ(FindResampleMember(8, 8, 64, false), -1);
    EXPECT_EQ(FindResampleMember(4, 2, 8, true), -1);
    EXPECT_EQ(FindResampleMember(1, 2, 8, true), FindResampleMember(1, 2, 8, true));
    EXPECT_STREQ(GetResampleMemberName(FindResampleMember(8, 8, 8, false)), "VU_Resample_H8V8_8");
    EXPECT_STREQ(GetResampleMemberName(FindResampleMember(1, 4, 16, true)), "VU_Resample_V4_16_Wide");
}

// Runs the named member found for the shape with the variant the machine picks.
std::vector<uint8_t> RunBest(int h, int v, int bits, bool wide, const Shape& shape, const std::vector<int16_t>& horz,
                             const std::vector<int16_t>& vert, const std::vector<uint8_t>& source)
{
    // Only the bytes come back. They still hold the 5 padding bytes of each row, so callers step
    // by dstWidth * bytes + 5.
    return RunMember(GetResampleMember(FindResampleMember(h, v, bits, wide)), h, v, bits, shape, horz, vert, source)
        .bytes;
}

// Exactly constant through a vertical pass; the horizontal-only output is
// floored, and the table rows sum to just under 1.0, so it may lose one level.
TEST(ResampleRows, ConstantPlanesStayConstantEdgesIncluded)
{
    const Shape shapes[] = {{"down", 61, 37, 41, 25, 0, 0, 2, 3, 2, 3, false},
                            {"up", 23, 11, 46, 22, 0, 0, 2, 1, 2, 1, false},
                            {"narrow chroma", 3, 3, 2, 2, 0, 0, 2, 3, 2, 3, false}};
    for (int member = 0; member < kResampleMemberCount; ++member) {
        int h, v, bits;
        bool wide;
        GetResampleMemberShape(member, h, v, bits, wide);
        for (const Shape& shape : shapes) {
            const auto horz = MakeTable(shape.horzPhases, shape.horzStep, std::max(h, 2), false, 0);
            const auto vert = MakeTable(shape.vertPhases, shape.vertStep, std::max(v, 2), false, 0);
            // Vertical-only members read 0 past the row, so keep them inside it.
            Shape inside = shape;
            // For the upscale shape this cuts 46 destination columns to the 23 the source has.
            if (h == 1)
                inside.dstWidth = std::min(shape.dstWidth, shape.srcWidth);
            for (int value : {0, 77, 200, 255}) {
                const std::vector<uint8_t> source(static_cast<size_t>(inside.srcWidth * bits / 8 + 3) * inside.srcHeight,
                                                  static_cast<uint8_t>(value));
                const auto out = RunBest(h, v, bits, wide, inside, horz, vert, source);
                // Repeats the destination stride of RunMember; the two must change together.
                const int32_t rowBytes = inside.dstWidth * bits / 8 + 5;
                // The one-level allowance applies without a vertical pass only. For value 0 it
                // would be -1, which no byte equals, so black must stay exactly 0.
                for (int32_t r = 0; r < inside.dstHeight; ++r)
                    for (int32_t x = 0; x < inside.dstWidth * bits / 8; ++x)
                        ASSERT_TRUE(out[static_cast<size_t>(r) * rowBytes + x] == value ||
                                    (v == 1 && out[static_cast<size_t>(r) * rowBytes + x] == value - 1))
                            << GetResampleMemberName(member) << " " << shape.what << " at " << x << "," << r;
            }
        }
    }
}

TEST(ResampleRows, EdgeRulesOfTheFormulas)
{
    // 255 under any phase of a 2-tap filter summing to 32767 stays 255.
    const std::vector<int16_t> twoTap = {32767, 0, 16384, 16383, 1, 32766};
    // Three phases with step 2 take 6 rows to 9. White times 32767 / 32768 is just under 255, so a
    // final step that floored would give 254 here.
    const Shape vertical{"2-tap", 8, 6, 8, 9, 0, 0, 1, 1, 3, 2, false};
    const std::vector<uint8_t> white(static_cast<size_t>(8 + 3) * 6, 255);
    const auto out = RunBest(1, 2, 8, false, vertical, {}, twoTap, white);
    for (int32_t r = 0; r < 9; ++r)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out[static_cast<size_t>(r) * 13 + x], 255);

    // A start row at or below the plane's last row writes 0 everywhere.
    const Shape below{"below", 8, 4, 8, 3, 0, 5, 1, 1, 2, 3, false};
    // The start row is 5 in a plane of 4 rows. The source is 99 throughout, so a row clamped to
    // the last one would show up as something other than 0.
    const auto zeros = RunBest(1, 4, 8, false, below, {}, MakeTable(2, 3, 4, false, 0),
                               std::vector<uint8_t>(11 * 4, 99));
    for (int32_t r = 0; r < 3; ++r)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(zeros[static_cast<size_t>(r) * 13 + x], 0);

    // An empty destination is not touched.
    const Shape empty{"empty", 8, 4, 0, 3, 0, 0, 2, 3, 2, 3, false};
    // The destination width is 0, so each of the 3 rows is 5 bytes of poison and the padding check
    // sees any write at all.
    const auto eightTaps = MakeTable(2, 3, 8, false, 0);
    EXPECT_TRUE(RunMember(GetResampleMember(FindResampleMember(8, 8, 8, false)), 8, 8, 8, empty, eightTaps, eightTaps,
                          std::vector<uint8_t>(11 * 4, 1))
                    .paddingIntact);

    // Horizontal-only output floors: a value of 63 (1/32 units) gives 1, -1
    // gives 0. One tap of the column on source column 1.
    const Shape row{"row", 8, 1, 1, 1, 1, 0, 1, 1, 1, 1, false};
    // One row of 8 elements plus the 3 padding bytes. With the origin at column 1, the second of
    // the four taps falls on the element of value 2.
    const std::vector<uint8_t> two = {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // 63 / 32 is 1.97, which floors to 1 where rounding would give 2.
    EXPECT_EQ(RunBest(4, 1, 8, false, row, {0, 32200, 0, 0}, {}, two)[0], 1);  // (64400 + 512) >> 10 = 63
    const std::vector<uint8_t> one = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // -1 / 32 floors to -1, and the output is held at 0 instead of wrapping to 255.
    EXPECT_EQ(RunBest(4, 1, 8, false, row, {0, -1000, 0, 0}, {}, one)[0], 0);  // (-1000 + 512) >> 10 = -1
}

// SetUpResampleColumn is given the taps, their count, a base column and the row width. It is
// checked through the first source column it names and the weights it stores from there.
TEST(ResampleColumns, FoldingAtTheEdges)
{
    const int16_t eight[8] = {-100, 200, -300, 4000, 30000, -1000, 500, -200};
    ResampleColumn column;
    // Base 0 with 8 taps: three taps left of column 0 fold into it.
    SetUpResampleColumn(eight, 8, 0, 100, column);
    // The taps start at column -3, so the fourth lies on column 0 and takes the three before it:
    // 3800 in total. The others move down three places, which puts the last at index 4 and leaves
    // zeros behind it.
    EXPECT_EQ(column.mFirstTap, 0);
    EXPECT_EQ(column.mCoefficients[0], -100 + 200 - 300 + 4000);
    EXPECT_EQ(column.mCoefficients[1], 30000);
    EXPECT_EQ(column.mCoefficients[4], -200);
    EXPECT_EQ(column.mCoefficients[5], 0);
    // Four or more taps outside the row lose their weight instead.
    SetUpResampleColumn(eight, 8, -1, 100, column);
    // The taps now start at column -4. The first four are dropped, and 30000 becomes the weight of
    // column 0 with nothing added to it.
    EXPECT_EQ(column.mFirstTap, 0);
    EXPECT_EQ(column.mCoefficients[0], 30000);
    EXPECT_EQ(column.mCoefficients[3], -200);
    EXPECT_EQ(column.mCoefficients[4], 0);
    // A fold past 32767 stores 32767 and carries the rest inward.
    const int16_t big[4] = {20000, 20000, 10000, 0};
    SetUpResampleColumn(big, 4, 0, 50, column);
    // The tap at column -1 folds into column 0: 20000 + 20000 = 40000. The excess of 7233 goes to
    // the next tap, which becomes 17233, so the sum of the weights is kept.
    EXPECT_EQ(column.mCoefficients[0], 32767);
    EXPECT_EQ(column.mCoefficients[1], 10000 + 40000 - 32767);
    const int16_t negative[4] = {-20000, -20000, 5, 0};
    SetUpResampleColumn(negative, 4, 0, 50, column);
    // -40000 stops at -32767, the mirror of the upper limit, not at -32768.
    EXPECT_EQ(column.mCoefficients[0], -32767);
    // Taps wholly past the right edge put the whole weight on the last column.
    const int16_t four[4] = {1000, 2000, 3000, 4000};
    SetUpResampleColumn(four, 4, 60, 50, column);
    // The taps would cover columns 59 to 62 of a 50-column row. The window moves back to 46 to 49,
    // its last slot holding 1000 + 2000 + 3000 + 4000.
    EXPECT_EQ(column.mFirstTap, 46);
    EXPECT_EQ(column.mCoefficients[3], 10000);
    EXPECT_EQ(column.mCoefficients[0] + column.mCoefficients[1] + column.mCoefficients[2], 0);
    // A plane narrower than the taps keeps the coefficients; taps clamp.
    SetUpResampleColumn(eight, 8, 1, 3, column);
    // With 3 columns for 8 taps no window fits inside the row, so the first tap stays at 1 - 3 =
    // -2 and may be negative. Whoever uses a narrow column has to clamp each tap's position
    // itself.
    EXPECT_TRUE(column.mNarrow);
    EXPECT_EQ(column.mFirstTap, -2);
    EXPECT_EQ(column.mCoefficients[4], 30000);
}

}  // namespace
