/*
 * Checks the rows that turn planar and semi-planar 4:2:0 into 32-bit RGB, with the reference table
 * as the standard. The reference is tied down first, by fixed colours, averages, byte orders and a
 * colour model; the other variants are then only compared with it byte for byte. Planar variants
 * run through ConvertRowPair, which lets the reference finish whatever columns a variant leaves,
 * while interleaved rows are judged on their whole blocks alone. Random sources use fixed seeds,
 * and outputs start filled with a known byte where stray writes matter. A change to the
 * reference's results therefore shifts the expectation of every comparison below it.
 */
#include "portable-core/imageconversion/kernels/Rows420ToRGB32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/imageconversion/CTestColorModel.h"
#include "tests/support/imageconversion/RunnableKernelWords.h"

namespace {

// Channels by name, so that expectations do not depend on the byte order the rows stored.
struct Pixel {
    uint8_t r, g, b, a;
};

// Converts one pixel (or a pair of rows of one pixel each) through a shape's
// reference rows, BGRA.
Pixel ConvertOne(QV420Shape shape, uint8_t y0, uint8_t y1, uint8_t u, uint8_t v, uint8_t alpha = 255)
{
    // Two columns share one chroma sample, so width 2 is the smallest whole block, and u and v can
    // be passed as the addresses of single bytes. Equal luma in both columns makes horizontal
    // averaging harmless: the half-size shapes see the same value as the full one.
    const uint8_t lumaTop[2] = {y0, y0};
    const uint8_t lumaBottom[2] = {y1, y1};
    uint8_t out0[8] = {};
    uint8_t out1[8] = {};
    Rows420ToRGB32Args args;
    args.y0 = lumaTop;
    args.y1 = lumaBottom;
    args.u = &u;
    args.v = &v;
    args.d0 = out0;
    args.d1 = out1;
    args.width = 2;
    args.alpha = alpha;
    kRows420ToRGB32Reference.rows[shape][kQVOrderBGRA](args);
    // BGRA in memory, so red is byte 2 and blue byte 0. Only the first pixel of the upper row is
    // returned; what goes to the lower row is not looked at here.
    return {out0[2], out0[1], out0[0], out0[3]};
}

TEST(Rows420ToRGB32, FixedBT601ValuesOfThePart)
{
    struct Case {
        uint8_t y, u, v;
        uint8_t r, g, b;
    };
    // These are the reference's own bytes, not ideal ones. White 235 gives (235 - 16) * 1.164 =
    // 254.9, cut to 254, and only luma above it reaches 255. Grey 126 scales to 128.04, yet red
    // and blue are expected as 127 and green as 128, so a neutral input need not give three equal
    // channels.
    const Case cases[] = {
        {16, 128, 128, 0, 0, 0},     {235, 128, 128, 254, 254, 254}, {255, 128, 128, 255, 255, 255},
        {0, 128, 128, 0, 0, 0},      {126, 128, 128, 127, 128, 127}, {81, 90, 240, 254, 0, 0},
        {145, 54, 34, 0, 255, 0},    {41, 240, 110, 0, 0, 255},
    };
    for (const Case& c : cases) {
        const Pixel p = ConvertOne(kQV420Full, c.y, c.y, c.u, c.v);
        EXPECT_EQ(p.r, c.r) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_EQ(p.g, c.g) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_EQ(p.b, c.b) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    }
}

TEST(Rows420ToRGB32, LineBlendAndAverages)
{
    // Two rows of video white blend to 252; video black over white to 124.
    EXPECT_EQ(ConvertOne(kQV420Deint, 235, 235, 128, 128).r, 252);
    // Both orders of the rows give 124, so the blend weighs them alike. Neither this nor the 252
    // above equals the full shape on averaged luma: two white rows would give 254 there. The
    // deinterlacing shape has to be compared with its own reference entry.
    EXPECT_EQ(ConvertOne(kQV420Deint, 16, 235, 128, 128).g, 124);
    EXPECT_EQ(ConvertOne(kQV420Deint, 235, 16, 128, 128).b, 124);

    // Half width: luma 200 and 201 average to 201.
    const uint8_t chroma = 128;
    const uint8_t pair[2] = {200, 201};
    // Four bytes a row are enough only because the two averaging shapes turn two columns into one
    // pixel. The full shape would write eight bytes for the same width and run over the end.
    uint8_t out[2][4] = {};
    Rows420ToRGB32Args args;
    args.y0 = pair;
    args.y1 = pair;
    args.u = &chroma;
    args.v = &chroma;
    args.d0 = out[0];
    args.d1 = out[1];
    args.width = 2;
    kRows420ToRGB32Reference.rows[kQV420HalfWidth][kQVOrderRGBA](args);
    // The mean 200.5 must go up: luma 200 would give red 214 and luma 201 gives 215, so the check
    // tells the two roundings apart. Byte 0 is red because this call uses the RGBA order.
    EXPECT_EQ(out[0][0], ConvertOne(kQV420Full, 201, 201, 128, 128).r);
    EXPECT_EQ(out[1][0], out[0][0]);

    // One fourth: the block 100, 101 over 101, 102 gives row averages 101 and
    // 102, then 102.
    const uint8_t top[2] = {100, 101};
    // The inputs are picked so that rounding up at each stage shows: 100.5 becomes 101, 101.5
    // becomes 102, and their mean 101.5 becomes 102. A single mean over the four samples would be
    // exactly 101 and give a different red.
    const uint8_t bottom[2] = {101, 102};
    args.y0 = top;
    args.y1 = bottom;
    kRows420ToRGB32Reference.rows[kQV420OneFourth][kQVOrderRGBA](args);
    EXPECT_EQ(out[0][0], ConvertOne(kQV420Full, 102, 102, 128, 128).r);
}

TEST(Rows420ToRGB32, ComponentOrdersAndAlpha)
{
    const uint8_t luma[2] = {81, 81};
    const uint8_t u = 90;
    const uint8_t v = 240;
    struct Case {
        QVRGB32Order order;
        uint8_t bytes[4];
    };
    // Alpha 171 differs from 254 and 0, so an alpha byte in the wrong place cannot pass for a
    // colour.
    for (const Case& c : {Case{kQVOrderBGRA, {0, 0, 254, 171}}, Case{kQVOrderARGB, {171, 254, 0, 0}},
                          Case{kQVOrderRGBA, {254, 0, 0, 171}}}) {
        uint8_t out0[8];
        uint8_t out1[8];
        Rows420ToRGB32Args args;
        args.y0 = luma;
        args.y1 = luma;
        args.u = &u;
        args.v = &v;
        args.d0 = out0;
        args.d1 = out1;
        args.width = 2;
        args.alpha = 171;
        kRows420ToRGB32Reference.rows[kQV420Full][c.order](args);
        // The first pixel of the upper row and the second of the lower one are compared, opposite
        // corners of the 2 x 2 block, so both rows and both columns take part.
        EXPECT_EQ(std::memcmp(out0, c.bytes, 4), 0) << c.order;
        EXPECT_EQ(std::memcmp(out1 + 4, c.bytes, 4), 0) << c.order;
    }
}

// Over all 2^24 inputs the reference lies within 1 of the BT.601 colour
// model rounded to codes; it truncates where the model rounds, so its mean
// error is a little below 0.
TEST(Rows420ToRGB32, ReferenceIsWithinOneOfTheColourModel)
{
    const CTestColorModel model(6, false);
    uint8_t luma[256];
    for (int y = 0; y < 256; ++y)
        luma[y] = static_cast<uint8_t>(y);
    std::vector<uint8_t> out0(4 * 256);
    std::vector<uint8_t> out1(4 * 256);
    // Needs 64 bits: a channel sums 2^24 differences of up to 255 in size, about 4.28e9, which is
    // beyond a 32-bit int.
    int64_t sum[3] = {};
    int beyondOne = 0;
    for (int u = 0; u < 256; ++u)
        for (int v = 0; v < 256; ++v) {
            // One chroma pair fills the whole row while luma runs through 0 to 255, so each call
            // covers 256 inputs and the 65536 pairs make up all 2^24.
            uint8_t us[128];
            uint8_t vs[128];
            std::memset(us, u, sizeof us);
            std::memset(vs, v, sizeof vs);
            Rows420ToRGB32Args args;
            args.y0 = luma;
            args.y1 = luma;
            args.u = us;
            args.v = vs;
            args.d0 = out0.data();
            args.d1 = out1.data();
            args.width = 256;
            kRows420ToRGB32Reference.rows[kQV420Full][kQVOrderRGBA](args);
            for (int y = 0; y < 256; ++y) {
                const uint8_t yuv[3] = {uint8_t(y), uint8_t(u), uint8_t(v)};
                uint8_t rgb[3];
                model.YUVToRGB8(yuv, rgb);
                for (int c = 0; c < 3; ++c) {
                    const int difference = out0[4 * y + c] - rgb[c];
                    sum[c] += difference;
                    // Counts channels, not pixels, and asserts after the loops, so a broken
                    // reference gives one number and not millions of failures.
                    beyondOne += std::abs(difference) > 1;
                }
            }
        }
    EXPECT_EQ(beyondOne, 0);
    for (int c = 0; c < 3; ++c) {
        const double mean = static_cast<double>(sum[c]) / (1 << 24);
        EXPECT_LE(mean, 0.0) << "channel " << c;
        // Truncation alone loses about half a code on average; the lower limit leaves a little
        // room beyond that, and the upper one fails if the reference starts to round up.
        EXPECT_GE(mean, -0.7) << "channel " << c;
    }
}

TEST(Rows420ToRGB32, SelectionFollowsTheFeatureWord)
{
    EXPECT_STREQ(GetRows420ToRGB32VariantName(0), "Reference");
    // The SSSE3 bit is set but SSE3 and SSE4.1 are not, and the choice falls back to SSE2. A level
    // is taken only when the word has more than the bit it is named after.
    EXPECT_STREQ(GetRows420ToRGB32VariantName(NoxCpuSSE2 | NoxCpuSSSE3), "SSE2");
    EXPECT_STREQ(GetRows420ToRGB32VariantName(NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | NoxCpuSSE41), "SSSE3");
    // The SSSE3 level reuses the SSE2 rows for full size and deinterlacing.
    const uint32_t ssse3 = NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | NoxCpuSSE41;
    EXPECT_EQ(SelectRows420ToRGB32(ssse3, kQV420Full, kQVOrderBGRA), kRows420ToRGB32SSE2.rows[kQV420Full][kQVOrderBGRA]);
    EXPECT_EQ(SelectRows420ToRGB32(ssse3, kQV420OneFourth, kQVOrderARGB),
              kRows420ToRGB32SSSE3.rows[kQV420OneFourth][kQVOrderARGB]);
    EXPECT_EQ(SelectRows420ToRGB32(0, kQV420Deint, kQVOrderRGBA),
              kRows420ToRGB32Reference.rows[kQV420Deint][kQVOrderRGBA]);
    // AVX2 without AVX is not offered.
    EXPECT_STREQ(GetRows420ToRGB32VariantName(ssse3 | NoxCpuAVX2), "SSSE3");
}

// A variant converts whole blocks; the reference finishes the row from
// there. Together they must give the reference's bytes for every width,
// misaligned rows and both store forms, and write nothing past the row.
void ConvertRowPair(Rows420ToRGB32Function rows, Rows420ToRGB32Function tail, QV420Shape shape,
                    const Rows420ToRGB32Args& args)
{
    // The variant returns how many columns it converted. That must be even, since a chroma sample
    // spans two columns and the tail could not start in the middle of one.
    const int32_t done = rows(args);
    ASSERT_EQ(done % 2, 0);
    ASSERT_LE(done, args.width);
    if (done == args.width)
        return;
    // Output bytes per source column. The two averaging shapes make one 4-byte pixel from two
    // columns, hence 2. If 32 columns are done at half width, chroma moves on 16 samples and the
    // output 64 bytes, which is 16 pixels.
    const int bytes = shape == kQV420HalfWidth || shape == kQV420OneFourth ? 2 : 4;
    Rows420ToRGB32Args rest = args;
    rest.y0 += done;
    rest.y1 += done;
    rest.u += done / 2;
    rest.v += done / 2;
    rest.d0 += done * bytes;
    rest.d1 += done * bytes;
    rest.width -= done;
    tail(rest);
}

TEST(Rows420ToRGB32, EveryVariantEqualsTheReferenceAtEveryWidth)
{
    std::mt19937 random(42);
    // Every width up to 200, and widths across the SIMD rows' chunk of 4096
    // columns.
    std::vector<int> widths;
    for (int width = 0; width <= 200; ++width)
        widths.push_back(width);
    // 4095 and 4096 stop just before and exactly at the end of a chunk, 4128 and 4131 go on into a
    // second one, and 8200 = 2 * 4096 + 8 enters a third.
    for (int width : {4095, 4096, 4128, 4131, 8200})
        widths.push_back(width);
    constexpr int kMaxWidth = 8200;
    constexpr int kSlack = 64;
    // Four equal regions hold the two luma rows and the two chroma rows. The slack takes the
    // largest offset, 16, behind the widest row.
    std::vector<uint8_t> source(4 * (kMaxWidth + kSlack));
    for (uint8_t& byte : source)
        byte = static_cast<uint8_t>(random());
    for (uint32_t word : GetRunnableKernelWords())
        for (int shape = 0; shape < kQV420ShapeCount; ++shape)
            for (int order = 0; order < kQVOrderCount; ++order) {
                const Rows420ToRGB32Function rows =
                    SelectRows420ToRGB32(word, QV420Shape(shape), QVRGB32Order(order));
                const Rows420ToRGB32Function reference = kRows420ToRGB32Reference.rows[shape][order];
                for (int width : widths)
                    for (int offset : {0, 3, 16}) {
                        for (bool stream : {false, true}) {
                            // Each row has room for 4 * 8200 bytes plus 64, exactly the largest
                            // offset of 16 pixels. The gaps keep 0xA5, and since whole buffers are
                            // compared, a byte written before or after a row is found as well.
                            std::vector<uint8_t> expected(2 * (4 * kMaxWidth + kSlack), 0xA5);
                            std::vector<uint8_t> actual(expected);
                            Rows420ToRGB32Args args;
                            args.y0 = source.data() + offset;
                            args.y1 = source.data() + kMaxWidth + kSlack + offset;
                            args.u = source.data() + 2 * (kMaxWidth + kSlack) + offset;
                            args.v = source.data() + 3 * (kMaxWidth + kSlack) + offset;
                            args.width = width;
                            // Cut to a byte, so alpha changes with the width: 4131 gives 35 and
                            // 4096 gives 0.
                            args.alpha = static_cast<uint8_t>(width);
                            args.d0 = expected.data() + offset * 4;
                            args.d1 = expected.data() + 4 * kMaxWidth + kSlack + offset * 4;
                            reference(args);
                            // Set only after the reference has run, so the expected bytes come
                            // from the default store form and both forms are held to them.
                            args.stream = stream;
                            args.d0 = actual.data() + offset * 4;
                            args.d1 = actual.data() + 4 * kMaxWidth + kSlack + offset * 4;
                            ConvertRowPair(rows, reference, QV420Shape(shape), args);
                            ASSERT_EQ(actual, expected) << "word " << word << " shape " << shape << " order "
                                                        << order << " width " << width << " offset " << offset;
                        }
                    }
            }
}

// The rows reading semi-planar chroma pairs in place give the planar
// reference's bytes on the split samples, in both pair orders, for every
// whole block they convert, and write nothing past it.
TEST(Rows420ToRGB32, InterleavedRowsEqualTheReferenceOnSplitSamples)
{
    std::mt19937 random(9);
    constexpr int kMaxWidth = 8200;
    constexpr int kSlack = 64;
    std::vector<uint8_t> luma(2 * (kMaxWidth + kSlack));
    // One pair serves two columns, so a row of pairs takes as many bytes as a row of luma has
    // columns.
    std::vector<uint8_t> pairs(kMaxWidth + kSlack);
    for (uint8_t& byte : luma)
        byte = static_cast<uint8_t>(random());
    for (uint8_t& byte : pairs)
        byte = static_cast<uint8_t>(random());
    int tried = 0;
    for (uint32_t word : GetRunnableKernelWords())
        for (int order = 0; order < kQVOrderCount; ++order) {
            const Rows420ToRGB32Function rows = SelectInterleavedRows420ToRGB32(word, QVRGB32Order(order));
            // No entry for this word and order is a valid answer. The count of those tried lets
            // the test end as skipped when nothing ran.
            if (!rows)
                continue;
            ++tried;
            for (int width : {0, 1, 31, 32, 33, 63, 64, 100, 1920, 4095, 4096, 4128, 8200})
                for (int offset : {0, 3})
                    for (bool crFirst : {false, true}) {
                        std::vector<uint8_t> first(kMaxWidth / 2 + 1), second(first);
                        for (int k = 0; k < (width + 1) / 2; ++k) {
                            first[k] = pairs[offset + 2 * k];
                            second[k] = pairs[offset + 2 * k + 1];
                        }
                        std::vector<uint8_t> expected(2 * (4 * kMaxWidth + kSlack), 0xA5);
                        std::vector<uint8_t> actual(expected);
                        Rows420ToRGB32Args args;
                        args.y0 = luma.data() + offset;
                        args.y1 = luma.data() + kMaxWidth + kSlack + offset;
                        // The split follows position in the pair, not meaning; with Cr first, the
                        // second byte of each pair is the U sample.
                        args.u = crFirst ? second.data() : first.data();
                        args.v = crFirst ? first.data() : second.data();
                        args.alpha = static_cast<uint8_t>(width);
                        args.d0 = actual.data();
                        args.d1 = actual.data() + 4 * kMaxWidth + kSlack;
                        Rows420ToRGB32Args in = args;
                        // The planar pointers are cleared so that the rows cannot get the right
                        // result from the split samples; they have to read the pairs.
                        in.u = in.v = nullptr;
                        in.uv = pairs.data() + offset;
                        in.crFirst = crFirst;
                        in.width = width;
                        const int32_t done = rows(in);
                        // Whole blocks of 32 columns only: 100 gives 96, 33 gives 32 and 31 gives
                        // 0. No tail runs here, so the reference is given just this width and the
                        // bytes after it must still be 0xA5 in both buffers.
                        EXPECT_EQ(done, width & ~31);
                        args.width = done;
                        args.d0 = expected.data();
                        args.d1 = expected.data() + 4 * kMaxWidth + kSlack;
                        kRows420ToRGB32Reference.rows[kQV420Full][order](args);
                        ASSERT_EQ(actual, expected) << "word " << word << " order " << order << " width " << width
                                                    << " offset " << offset << " Cr first " << crFirst;
                    }
        }
    if (tried == 0)
        GTEST_SKIP() << "no interleaved rows run on this machine";
}

// Exhaustively over every (Y, U, V) for each shape of each variant: chroma
// held constant over a row, luma running 0 to 255 (and backwards in the
// second row).
TEST(Rows420ToRGB32, EveryVariantEqualsTheReferenceOverAllInputs)
{
    uint8_t top[256];
    uint8_t bottom[256];
    for (int y = 0; y < 256; ++y) {
        top[y] = static_cast<uint8_t>(y);
        bottom[y] = static_cast<uint8_t>(255 - y);
    }
    const std::vector<uint32_t> words = GetRunnableKernelWords();
    std::vector<uint8_t> expected(2 * 4 * 256);
    std::vector<uint8_t> actual(2 * 4 * 256);
    for (QV420Shape shape : {kQV420Full, kQV420Deint, kQV420HalfWidth, kQV420OneFourth}) {
        const Rows420ToRGB32Function reference = kRows420ToRGB32Reference.rows[shape][kQVOrderBGRA];
        // One count per feature word, each a number of chroma pairs whose output differed, at most
        // 65536. Reporting them after the loops names every failing variant once.
        std::vector<int> mismatches(words.size());
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; ++v) {
                uint8_t us[128];
                uint8_t vs[128];
                std::memset(us, u, sizeof us);
                std::memset(vs, v, sizeof vs);
                Rows420ToRGB32Args args;
                args.y0 = top;
                args.y1 = bottom;
                args.u = us;
                args.v = vs;
                args.width = 256;
                args.d0 = expected.data();
                args.d1 = expected.data() + 4 * 256;
                reference(args);
                args.d0 = actual.data();
                args.d1 = actual.data() + 4 * 256;
                // The reference runs once per chroma pair and its bytes serve all words.
                // ConvertRowPair works on a copy of the arguments, so each word starts again at
                // the beginning of the row.
                for (size_t i = 0; i < words.size(); ++i) {
                    ConvertRowPair(SelectRows420ToRGB32(words[i], shape, kQVOrderBGRA), reference, shape, args);
                    mismatches[i] += expected != actual;
                }
            }
        for (size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(mismatches[i], 0) << "word " << words[i] << " shape " << shape;
    }
}

}  // namespace
