/*
 * Checks the SIMD row functions of the colour matrix by running them beside the reference rows on
 * the same source bytes and comparing whole output buffers. Feature words pick the variants, and a
 * variant may stop before the end of a row: RunWithTail then moves the pointers on by the count it
 * returned and lets the reference finish. One test varies widths, layouts and random matrices;
 * another runs every byte triple through one fixed matrix in each direction. Two smaller tests pin
 * down the choice of a set by feature word and the matrix folding that the others build on.
 */
#include "portable-core/imageconversion/kernels/MatrixRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/support/imageconversion/CTestMulHighMatrix.h"
#include "tests/support/imageconversion/RunnableKernelWords.h"

namespace {

// The SSE2 and SSSE3 bits alone still select the SSE2 set, as the selection test shows, so this
// word carries the SSE3 and SSE4.1 bits as well to reach the set named SSSE3.
constexpr uint32_t kSSSE3Word = NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | NoxCpuSSE41;

// The SIMD variants the machine runs.
std::vector<const QVMatrixRowSet*> RunnableVariants()
{
    // Sets are told apart by address, and words that fall back to the reference are dropped, since
    // comparing it with itself would prove nothing. Two words that select the same set list it
    // twice, which only repeats its tests. If every word falls back, the list is empty and the
    // comparing tests pass without running a row.
    std::vector<const QVMatrixRowSet*> sets;
    for (uint32_t word : GetRunnableKernelWords())
        if (&SelectMatrixRows(word) != &kMatrixRowsReference)
            sets.push_back(&SelectMatrixRows(word));
    return sets;
}

// Only the names are read and no row is run, so feature words this machine lacks can be asked for
// here.
TEST(MatrixRows, SelectionFollowsTheFeatureWord)
{
    EXPECT_STREQ(SelectMatrixRows(0).name, "Reference");
    // A word with gaps steps down to a lower set: here SSE3 and SSE4.1 are missing, so the SSSE3
    // bit has no effect.
    EXPECT_STREQ(SelectMatrixRows(NoxCpuSSE2 | NoxCpuSSSE3).name, "SSE2");
    EXPECT_STREQ(SelectMatrixRows(kSSSE3Word).name, "SSSE3");
    // AVX2 without AVX is not offered.
    EXPECT_STREQ(SelectMatrixRows(kSSSE3Word | NoxCpuAVX2).name, "SSSE3");
}

// After the coefficients, MakeRowMatrix takes the constant slot, input shift, output shift, fixed
// output and fixed byte; here output 2 is fixed at 171.
TEST(MatrixRows, RowMatrixFoldsTheConstantSlotAndFixedBytes)
{
    // Coefficients lie by input slot, then by output, as m[4 * slot + output]: m[12] and m[13] are
    // slot 3 into outputs 0 and 1, and m[0] is slot 0 into output 0.
    int16_t m[16] = {};
    m[12] = 8192;  // constant slot 3 into output 0 at 1.0 (2^13)
    m[0] = 100;
    m[13] = -8192;
    const QVRowMatrix rows = MakeRowMatrix(m, 3, 7, 5, 2, 171);
    // 1.0 in the constant slot is 255 << 7 under the multiply-high.
    EXPECT_EQ(rows.mK[0], (32640 * 8192) >> 16);
    // The shift loses nothing here: 32640 * 8192 / 65536 is exactly 4080, so this constant is
    // -4080. Doubled and shifted by the output shift, the positive one comes back as 8160 >> 5 =
    // 255.
    EXPECT_EQ(rows.mK[1], (32640 * -8192) >> 16);
    // The constant slot's weight has moved into mK, so its coefficient must be zero or the input
    // byte in that slot would add to the sum as well.
    EXPECT_EQ(rows.mM[3][0], 0);
    EXPECT_EQ(rows.mM[0][0], 100);
    // Any mK[2] from 2736 to 2751 passes: 2 * 2736 is 5472, which is 171 * 32, while 2 * 2752 is
    // 5504 and already gives 172.
    EXPECT_EQ((2 * rows.mK[2]) >> 5, 171);
    EXPECT_EQ(rows.mM[0][2], 0);
}

// A random matrix: mostly moderate values, some at the extremes, so that
// sums saturate.
QVRowMatrix RandomMatrix(std::mt19937& random, int constantSlot, int inputShift, int outputShift, int fixedSlot)
{
    int16_t m[16];
    for (int16_t& value : m) {
        // One value in eight is the largest int16_t, one in eight the smallest, and the rest lie
        // from -12000 to 11999. Only the moderate ones take a second draw, so adding or removing a
        // draw changes every matrix that follows.
        const uint32_t pick = random() % 8;
        value = pick == 0   ? int16_t{32767}
                : pick == 1 ? int16_t{-32768}
                            : static_cast<int16_t>(static_cast<int32_t>(random() % 24000) - 12000);
    }
    // The fixed byte is drawn even when fixedSlot is -1, which names no output.
    return MakeRowMatrix(m, constantSlot, inputShift, outputShift, fixedSlot, static_cast<uint8_t>(random()));
}

// A random YUV to 32-bit RGB matrix; every other one, as real ones are, with
// one luma coefficient for every slot (even and not negative, but for one in
// eight) and the alpha byte in slot 0 or 3.
QVRowMatrix RandomYUVMatrix(std::mt19937& random)
{
    // Half the matrices stay fully random, with the fixed output anywhere from -1 to 3, so a
    // variant cannot rely on equal luma coefficients.
    if (random() % 2 == 0)
        return RandomMatrix(random, 3, 7, 5, static_cast<int>(random() % 5) - 1);
    QVRowMatrix matrix = RandomMatrix(random, 3, 7, 5, random() % 2 == 0 ? 0 : 3);
    // The even values run from 0 to 2 * 16383 = 32766, which still fits int16_t. The other branch
    // can be odd or negative, and so reaches any path a variant keeps for luma coefficients
    // outside the usual form.
    const int16_t luma = random() % 4 == 0 ? static_cast<int16_t>(static_cast<int32_t>(random() % 24000) - 12000)
                                           : static_cast<int16_t>(2 * (random() % 16384));
    // The fixed output is skipped because its byte must come from the constant alone; a luma
    // coefficient there would make it vary with the source.
    for (int q = 0; q < 4; ++q)
        if (q != matrix.mFixedSlot)
            matrix.mM[0][q] = luma;
    return matrix;
}

// Runs a variant's row and finishes it with the reference, as the kernels do.
template <class Args, class Advance>
void RunWithTail(int32_t (*rows)(const Args&), int32_t (*reference)(const Args&), const Args& args, Advance advance)
{
    // The return value is the number of pixels finished from the left. It must be even so that a
    // 4:2:0 tail starts on a whole chroma sample: after 32 of 37 pixels the tail begins at luma 32
    // and chroma 16 and has 5 pixels left. A failed ASSERT leaves only this helper, and the caller
    // goes on to its own comparison.
    const int32_t done = rows(args);
    ASSERT_EQ(done % 2, 0);
    ASSERT_LE(done, args.width);
    if (done < args.width) {
        // The pointers move in a copy, so the caller's args still mark the start of the row and
        // can be used again. A result of 0 hands the whole row to the reference.
        Args rest = args;
        advance(rest, done);
        rest.width = args.width - done;
        reference(rest);
    }
}

struct Buffers {
    // Both outputs start with the same filler, so bytes that neither side writes compare equal,
    // and a variant's stray write shows up unless it happens to store the filler value.
    explicit Buffers(std::mt19937& random, size_t size) : source(size), expected(size, 0xA5), actual(size, 0xA5)
    {
        for (uint8_t& byte : source)
            byte = static_cast<uint8_t>(random());
    }
    void Reset()
    {
        // Without a refill, bytes left by an earlier case could hide a variant that fails to write
        // some of its row. The source is kept, as the rows only read it.
        std::fill(expected.begin(), expected.end(), 0xA5);
        std::fill(actual.begin(), actual.end(), 0xA5);
    }
    std::vector<uint8_t> source;
    std::vector<uint8_t> expected;
    std::vector<uint8_t> actual;
};

std::vector<int32_t> Widths()
{
    std::vector<int32_t> widths;
    // The run from 0 to 130 gives every remainder for blocks of up to 64 pixels, with no, one or
    // two whole blocks before it, and includes the empty row.
    for (int32_t width = 0; width <= 130; ++width)
        widths.push_back(width);
    // The buffer positions in the tests below are spaced for 1000 pixels, or 4000 bytes of 32-bit
    // pixels; a larger width here would make rows overlap.
    for (int32_t width : {255, 256, 511, 1000})
        widths.push_back(width);
    return widths;
}

// This is 20480 bytes. The furthest row, the third plane of the three-plane case, ends at 10200 +
// 35 + 1000 = 11235, so the buffer also has room behind it in which an overrun can be seen.
constexpr size_t kBytes = 5 * 4 * 1024;

// Every row of every variant gives the reference's bytes at every width,
// from misaligned rows, with random matrices (saturating ones included), and
// writes nothing past its row.
TEST(MatrixRows, EveryVariantEqualsTheReference)
{
    // The fixed seed makes a failure repeat with the same bytes and matrices, as long as the order
    // of the draws is unchanged.
    std::mt19937 random(43);
    Buffers b(random, kBytes);
    for (const QVMatrixRowSet* set : RunnableVariants()) {
        SCOPED_TRACE(set->name);
        for (int32_t width : Widths())
            for (int offset : {0, 5}) {
                // In each matrix case the stream flag is set only after the first reference call
                // has written the expected bytes, so both settings are held to the same output.
                for (bool stream : {false, true}) {
                    // YUV to 32-bit RGB in every chroma layout.
                    for (int shift = 0; shift < 2; ++shift)
                        for (int step = 1; step <= 2; ++step) {
                            const QVRowMatrix matrix = RandomYUVMatrix(random);
                            b.Reset();
                            QVToRGB32RowArgs args;
                            args.luma = b.source.data() + offset;
                            args.c1 = b.source.data() + 1100 + offset;
                            // Step 2 means interleaved chroma, with the second component one byte
                            // after the first. At full chroma width that takes 2000 bytes from
                            // 1105, ending at 3105, still below the separate plane at 3300.
                            args.c2 = step == 2 ? args.c1 + 1 : b.source.data() + 3300 + offset;
                            args.width = width;
                            args.matrix = &matrix;
                            args.dest = b.expected.data() + offset;
                            kMatrixRowsReference.toRGB32[shift][step - 1](args);
                            args.dest = b.actual.data() + offset;
                            args.stream = stream;
                            RunWithTail(set->toRGB32[shift][step - 1], kMatrixRowsReference.toRGB32[shift][step - 1],
                                        args, [&](QVToRGB32RowArgs& rest, int32_t done) {
                                            rest.luma += done;
                                            // The shift turns pixels into chroma samples and the
                                            // step turns samples into bytes: 32 pixels at shift 1
                                            // and step 2 move both pointers by 16 * 2 = 32.
                                            rest.c1 += (done >> shift) * step;
                                            rest.c2 += (done >> shift) * step;
                                            rest.dest += 4 * done;
                                        });
                            // The whole buffers are compared, not just the row, so writes before
                            // or after it are caught too.
                            ASSERT_EQ(b.actual, b.expected) << "to RGB32 " << shift << step << " width " << width;
                        }

                    // Both rows of a 4:2:0 row pair, against each row alone.
                    for (int step = 1; step <= 2; ++step) {
                        const QVRowMatrix matrix = RandomYUVMatrix(random);
                        b.Reset();
                        QVToRGB32RowArgs args;
                        args.luma = b.source.data() + offset;
                        args.c1 = b.source.data() + 1100 + offset;
                        args.c2 = step == 2 ? args.c1 + 1 : b.source.data() + 3300 + offset;
                        args.width = width;
                        args.matrix = &matrix;
                        // The expected pair comes from two calls of the single-row 4:2:0 function
                        // with the same chroma, so the pair function is measured against separate
                        // code.
                        const auto reference = kMatrixRowsReference.toRGB32[1][step - 1];
                        // Three times the offset puts the second row at 15 where the first is at
                        // 5, so the two rows need not share an alignment.
                        const uint8_t* const second = b.source.data() + 4000 + 3 * offset;
                        args.dest = b.expected.data() + offset;
                        reference(args);
                        QVToRGB32RowArgs other = args;
                        other.luma = second;
                        other.dest = b.expected.data() + 4100 + 3 * offset;
                        reference(other);
                        args.dest = b.actual.data() + offset;
                        args.luma2 = second;
                        // The first row ends at 4005 at the latest, so the second destination at
                        // 4100 leaves a gap in which an overrun of the first row shows.
                        args.dest2 = b.actual.data() + 4100 + 3 * offset;
                        args.stream = stream;
                        RunWithTail(set->toRGB32Pair[step - 1], kMatrixRowsReference.toRGB32Pair[step - 1], args,
                                    [&](QVToRGB32RowArgs& rest, int32_t done) {
                                        rest.luma += done;
                                        rest.luma2 += done;
                                        rest.c1 += (done >> 1) * step;
                                        rest.c2 += (done >> 1) * step;
                                        rest.dest += 4 * done;
                                        rest.dest2 += 4 * done;
                                    });
                        ASSERT_EQ(b.actual, b.expected) << "row pair " << step << " width " << width;
                    }

                    // 32-bit RGB to one plane and to pixels.
                    for (int slot = 0; slot < 4; ++slot) {
                        // Slots 0 to 2 are single planes, with the constant in slot 0 for the
                        // first and in slot 3 for the others. Slot 3 stands for the 32-bit pixel
                        // output, which uses output shift 5 instead of 6.
                        const int constant = slot == 0 ? 0 : 3;
                        const QVRowMatrix matrix = RandomMatrix(random, constant, 6, slot == 3 ? 5 : 6, -1);
                        b.Reset();
                        QVFromRGB32RowArgs args;
                        args.source = b.source.data() + offset;
                        args.width = width;
                        args.slot = slot;
                        args.matrix = &matrix;
                        const bool pixels = slot == 3;
                        const auto reference = pixels ? kMatrixRowsReference.toRGB32Pixels : kMatrixRowsReference.toPlane;
                        args.dest = b.expected.data() + offset;
                        reference(args);
                        args.dest = b.actual.data() + offset;
                        args.stream = stream;
                        RunWithTail(pixels ? set->toRGB32Pixels : set->toPlane, reference, args,
                                    [&](QVFromRGB32RowArgs& rest, int32_t done) {
                                        rest.source += 4 * done;
                                        // A plane takes one byte per pixel and the pixel output
                                        // four, while the source moves by four in both cases.
                                        rest.dest += (pixels ? 4 : 1) * done;
                                    });
                        ASSERT_EQ(b.actual, b.expected) << "from RGB32 slot " << slot << " width " << width;
                    }

                    // 32-bit RGB to three planes in one pass, with the constant
                    // in either byte and both output shifts the kernels use;
                    // the planes at different misalignments.
                    struct PlanesCase {
                        int constant, outputShift;
                    };
                    for (const PlanesCase& c : {PlanesCase{3, 6}, PlanesCase{0, 6}, PlanesCase{3, 5}, PlanesCase{0, 5}}) {
                        const QVRowMatrix matrix = RandomMatrix(random, c.constant, 6, c.outputShift, -1);
                        b.Reset();
                        QVFromRGB32RowArgs args;
                        args.source = b.source.data() + offset;
                        args.width = width;
                        args.matrix = &matrix;
                        // Applied to both buffers in turn, this keeps the three planes at equal
                        // positions in each, which the comparison of whole buffers depends on. At
                        // offset 5 they start at 8005, 9115 and 10235.
                        auto place = [&](std::vector<uint8_t>& out) {
                            args.dest = out.data() + 8000 + offset;
                            args.dest1 = out.data() + 9100 + 3 * offset;
                            args.dest2 = out.data() + 10200 + 7 * offset;
                        };
                        place(b.expected);
                        kMatrixRowsReference.toPlanes(args);
                        place(b.actual);
                        args.stream = stream;
                        RunWithTail(set->toPlanes, kMatrixRowsReference.toPlanes, args,
                                    [&](QVFromRGB32RowArgs& rest, int32_t done) {
                                        rest.source += 4 * done;
                                        rest.dest += done;
                                        rest.dest1 += done;
                                        rest.dest2 += done;
                                    });
                        ASSERT_EQ(b.actual, b.expected) << "three planes " << c.constant << c.outputShift << " width "
                                                        << width;
                    }

                    // Chroma of 2 x 2 blocks, planar and interleaved, with the
                    // constant in either byte a 32-bit pixel keeps it in.
                    for (int layout = 0; layout < 4; ++layout) {
                        // Layouts 0 to 3 give steps 1, 2, 1, 2, and the constant slot is 0 for the
                        // first two and 3 for the last two, so each step meets each slot.
                        const int destStep = 1 + layout % 2;
                        const QVRowMatrix matrix = RandomMatrix(random, layout < 2 ? 0 : 3, 6, 6, -1);
                        b.Reset();
                        QVChromaRowArgs args;
                        args.top = b.source.data() + offset;
                        args.bottom = b.source.data() + 4200 + offset;
                        args.destStep = destStep;
                        args.width = width;
                        args.matrix = &matrix;
                        args.dest1 = b.expected.data() + offset;
                        // Interleaved output has no second plane: both components go through dest1
                        // and dest2 is null.
                        args.dest2 = destStep == 1 ? b.expected.data() + 2000 + offset : nullptr;
                        kMatrixRowsReference.chroma(args);
                        args.dest1 = b.actual.data() + offset;
                        args.dest2 = destStep == 1 ? b.actual.data() + 2000 + offset : nullptr;
                        args.stream = stream;
                        RunWithTail(set->chroma, kMatrixRowsReference.chroma, args,
                                    [&](QVChromaRowArgs& rest, int32_t done) {
                                        rest.top += 4 * done;
                                        rest.bottom += 4 * done;
                                        rest.dest1 += (done >> 1) * destStep;
                                        // A null dest2 has to stay null in the tail; adding to it
                                        // would make it look like a real second plane.
                                        if (rest.dest2)
                                            rest.dest2 += done >> 1;
                                    });
                        ASSERT_EQ(b.actual, b.expected) << "chroma step " << destStep << " width " << width;

                        // The same with both rows' slot 0 in one pass.
                        b.Reset();
                        // The args still hold the source rows, matrix and stream flag of the
                        // chroma case, so only the destinations are set again. The reference
                        // therefore runs with the same stream flag as the variant here.
                        args.dest1 = b.expected.data() + offset;
                        args.dest2 = destStep == 1 ? b.expected.data() + 2000 + offset : nullptr;
                        args.planeTop = b.expected.data() + 6000 + offset;
                        args.planeBottom = b.expected.data() + 7100 + 3 * offset;
                        kMatrixRowsReference.rowPair(args);
                        args.dest1 = b.actual.data() + offset;
                        args.dest2 = destStep == 1 ? b.actual.data() + 2000 + offset : nullptr;
                        args.planeTop = b.actual.data() + 6000 + offset;
                        args.planeBottom = b.actual.data() + 7100 + 3 * offset;
                        RunWithTail(set->rowPair, kMatrixRowsReference.rowPair, args,
                                    [&](QVChromaRowArgs& rest, int32_t done) {
                                        rest.top += 4 * done;
                                        rest.bottom += 4 * done;
                                        rest.dest1 += (done >> 1) * destStep;
                                        if (rest.dest2)
                                            rest.dest2 += done >> 1;
                                        rest.planeTop += done;
                                        rest.planeBottom += done;
                                    });
                        ASSERT_EQ(b.actual, b.expected) << "row pair step " << destStep << " width " << width;
                    }
                }

                // The byte rows.
                b.Reset();
                // The three byte functions share one buffer and one comparison. From out0, the
                // filter writes at 0, the quarter row at 1200 and the first deinterleaved half at
                // 1800; the second half goes to out1 at 3000. At width 1000 none of them meet.
                QVByteRowArgs args;
                args.a = b.source.data() + offset;
                args.b = b.source.data() + 2100 + offset;
                args.c = b.source.data() + 4300 + offset;
                args.width = width;
                args.out0 = b.expected.data() + offset;
                args.out1 = b.expected.data() + 3000 + offset;
                kMatrixRowsReference.filter(args);
                kMatrixRowsReference.quarter(QVByteRowArgs{args.a, args.b, nullptr, args.out0 + 1200, nullptr, width});
                kMatrixRowsReference.deinterleave(
                    QVByteRowArgs{args.a, nullptr, nullptr, args.out0 + 1800, args.out1, width});
                args.out0 = b.actual.data() + offset;
                args.out1 = b.actual.data() + 3000 + offset;
                RunWithTail(set->filter, kMatrixRowsReference.filter, args, [](QVByteRowArgs& rest, int32_t done) {
                    rest.a += done;
                    rest.b += done;
                    rest.c += done;
                    rest.out0 += done;
                });
                // The filter's tail advanced only a copy, so args.out0 is still the start of the
                // row and 1200 lands where the reference wrote.
                RunWithTail(set->quarter, kMatrixRowsReference.quarter,
                            QVByteRowArgs{args.a, args.b, nullptr, args.out0 + 1200, nullptr, width},
                            [](QVByteRowArgs& rest, int32_t done) {
                                rest.a += done;
                                rest.b += done;
                                // Two source rows give one output byte for every two columns, so
                                // 32 finished columns are 16 output bytes.
                                rest.out0 += done / 2;
                            });
                RunWithTail(set->deinterleave, kMatrixRowsReference.deinterleave,
                            QVByteRowArgs{args.a, nullptr, nullptr, args.out0 + 1800, args.out1, width},
                            [](QVByteRowArgs& rest, int32_t done) {
                                // The width counts pairs here, so the source moves two bytes for
                                // each byte in either output. At width 1000 it reads 2000 bytes
                                // and stops short of the row at 2100.
                                rest.a += 2 * done;
                                rest.out0 += done;
                                rest.out1 += done;
                            });
                ASSERT_EQ(b.actual, b.expected) << "byte rows width " << width;
            }
    }
}

// Every (Y, U, V) through a realistic matrix, and every (R, G, B) into luma
// and block chroma: each variant equals the reference.
TEST(MatrixRows, EveryVariantEqualsTheReferenceOverAllInputs)
{
    // BT.709 video-range 4:2:0 to BGRA, alpha fixed at 255, and back.
    constexpr uint32_t kBT709 = 0x01010105;
    const QVRowMatrix yuvToRGB = MakeRowMatrix(CTestMulHighMatrix(kBT709, k420Planar, kBGRA, 0).Get(), 3, 7, 5, 3, 255);
    const QVRowMatrix rgbToYUV = MakeRowMatrix(CTestMulHighMatrix(0, kBGRA, k420Planar, kBT709).Get(), 3, 6, 6, -1, 0);

    // With every Y in one row, each pair of U and V needs a single call, and 65536 calls cover all
    // 2^24 inputs.
    std::vector<uint8_t> luma(256);
    for (int y = 0; y < 256; ++y)
        luma[y] = static_cast<uint8_t>(y);
    std::vector<uint8_t> pixels(4 * 256);
    std::vector<uint8_t> expected(4 * 256);
    std::vector<uint8_t> actual(4 * 256);
    for (const QVMatrixRowSet* set : RunnableVariants()) {
        SCOPED_TRACE(set->name);
        // Differences are counted and checked once per variant instead of failing inside the
        // loops. A wrong byte can be counted again by later comparisons until it is overwritten,
        // so only zero or not zero has a meaning.
        int mismatches = 0;
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; ++v) {
                // At 4:2:0, 256 pixels use 128 chroma samples.
                std::vector<uint8_t> us(128, static_cast<uint8_t>(u));
                std::vector<uint8_t> vs(128, static_cast<uint8_t>(v));
                QVToRGB32RowArgs args{luma.data(), us.data(), vs.data(), expected.data(), 256, &yuvToRGB, false};
                kMatrixRowsReference.toRGB32[1][0](args);
                args.dest = actual.data();
                // The returned count is ignored and no tail is run, so a variant has to finish all
                // 256 pixels by itself. Otherwise old bytes stay in actual and count as a
                // mismatch. The single-plane call below relies on the same.
                set->toRGB32[1][0](args);
                mismatches += expected != actual;

                // B = u, G = v, R running over the row; the blocks pair
                // neighbouring R values.
                for (int x = 0; x < 256; ++x) {
                    pixels[4 * x] = static_cast<uint8_t>(u);
                    pixels[4 * x + 1] = static_cast<uint8_t>(v);
                    pixels[4 * x + 2] = static_cast<uint8_t>(x);
                    // Slot 3 is the constant slot of rgbToYUV, so this byte must not affect the
                    // result. As 7 is odd, x * 7 takes every byte value once over the row, which
                    // exposes a variant that lets it in.
                    pixels[4 * x + 3] = static_cast<uint8_t>(x * 7);
                }
                QVFromRGB32RowArgs plane{pixels.data(), expected.data(), 256, 0, &rgbToYUV, false};
                kMatrixRowsReference.toPlane(plane);
                plane.dest = actual.data();
                set->toPlane(plane);
                mismatches += expected != actual;

                // The same pixels into three planes in one pass.
                QVFromRGB32RowArgs planes3{pixels.data(), expected.data(), 256, 0, &rgbToYUV, false,
                                           expected.data() + 256, expected.data() + 512};
                kMatrixRowsReference.toPlanes(planes3);
                planes3.dest = actual.data();
                planes3.dest1 = actual.data() + 256;
                planes3.dest2 = actual.data() + 512;
                // The three planes fill the first 768 of the 1024 bytes, and a variant may leave a
                // tail here, unlike in the direct calls above.
                RunWithTail(set->toPlanes, kMatrixRowsReference.toPlanes, planes3,
                            [](QVFromRGB32RowArgs& rest, int32_t done) {
                                rest.source += 4 * done;
                                rest.dest += done;
                                rest.dest1 += done;
                                rest.dest2 += done;
                            });
                mismatches += expected != actual;
                // The bottom row is the same pixels one further on, so the block at x = 10 holds R
                // values 10 and 11 over 11 and 12. Width 252 makes the bottom row end at pixel
                // 252, inside the 256 available, and the interleaved output takes 252 bytes from
                // 256, ending before 512.
                QVChromaRowArgs chroma{pixels.data(), pixels.data() + 4, expected.data() + 256, nullptr, 2, 252,
                                       &rgbToYUV, false};
                kMatrixRowsReference.chroma(chroma);
                chroma.dest1 = actual.data() + 256;
                RunWithTail(set->chroma, kMatrixRowsReference.chroma, chroma, [](QVChromaRowArgs& rest, int32_t done) {
                    rest.top += 4 * done;
                    rest.bottom += 4 * done;
                    // With interleaved output, done / 2 samples of two bytes each are done bytes,
                    // because done is even.
                    rest.dest1 += done;
                });
                mismatches += expected != actual;

                // The same blocks into two planes.
                QVChromaRowArgs planes{pixels.data(), pixels.data() + 4, expected.data() + 512, expected.data() + 640,
                                       1, 252, &rgbToYUV, false};
                // Each plane gets 126 bytes, at 512 and 640, so the first ends at 638 and does not
                // reach the second.
                kMatrixRowsReference.chroma(planes);
                planes.dest1 = actual.data() + 512;
                planes.dest2 = actual.data() + 640;
                RunWithTail(set->chroma, kMatrixRowsReference.chroma, planes, [](QVChromaRowArgs& rest, int32_t done) {
                    rest.top += 4 * done;
                    rest.bottom += 4 * done;
                    rest.dest1 += done >> 1;
                    rest.dest2 += done >> 1;
                });
                mismatches += expected != actual;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
