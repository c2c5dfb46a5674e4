/*
 * Checks how textures store, convert, sample and share their texels, for 8-bit, 16-bit and packed
 * 4:2:2 formats. Bytes go in by replaceRegion, by GetBytes or through aliased memory, and come out
 * as RGBA floats from ReadTexel, Sample and their run forms. The single-texel calls are checked
 * against known values first and then serve as the reference for the runs, which must match them
 * bit for bit. Creation is covered too: refused sizes, formats and row lengths, the live count,
 * and failures made to order.
 */
#include "platform/metal/MTLTexture.h"

#include "platform/metal/testing/MTLSoftwareGPUTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Makes a texture without mipmaps that owns its memory; the result is null for an unsupported
// format or an empty size.
std::shared_ptr<MTLTexture> Make(MTLPixelFormat format, NSUInteger width, NSUInteger height)
{
    return MTLTexture::Make(MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, width, height, false));
}

TEST(MTLTextureTest, ReplaceAndGetBytesHonourEachSidesRowLength)
{
    auto texture = Make(MTLPixelFormatRG8Unorm, 3, 2);
    ASSERT_TRUE(texture);
    // Rows of 6 bytes with 2 bytes of padding on the way in, tightly on the way out.
    const std::vector<uint8_t> in = {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12, 99, 99};
    // The last argument is the source's row length: 8 bytes, of which 3 texels x 2 bytes = 6 are
    // used, so the 99s must not show up in out.
    texture->replaceRegion(MTLRegionMake2D(0, 0, 3, 2), 0, in.data(), 8);
    std::vector<uint8_t> out(12, 0);
    texture->getBytes(out.data(), 6, MTLRegionMake2D(0, 0, 3, 2), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // A region outside the texture changes nothing.
    texture->replaceRegion(MTLRegionMake2D(2, 0, 2, 1), 0, in.data(), 8);
    texture->getBytes(out.data(), 6, MTLRegionMake2D(0, 0, 3, 2), 0);
    // Texel (2, 0) keeps its old first channel, 5. The refused region covered columns 2 and 3 of a
    // texture 3 wide; clipping it instead would have written in[0], which is 1, here.
    EXPECT_EQ(out[4], 5);
}

// One stored pair of pixels, the column to read, and the RGBA values expected from it. In the
// 4:2:2 formats the two pixels share four bytes.
struct TexelCase {
    MTLPixelFormat format;
    std::vector<uint8_t> bytes;  // two pixels
    int x;
    float rgba[4];
};

class MTLTextureTexelTest : public ::testing::TestWithParam<TexelCase> {};

TEST_P(MTLTextureTexelTest, ReadsChannelsInRGBAOrder)
{
    const TexelCase& c = GetParam();
    auto texture = Make(c.format, 2, 1);
    // There is a single row, so the size of all the bytes is also the row length.
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 1), 0, c.bytes.data(), c.bytes.size());
    float rgba[4];
    texture->ReadTexel(c.x, 0, rgba);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(rgba[i], c.rgba[i], 1e-6) << "channel " << i;
}

constexpr float k(int value)
{
    return static_cast<float>(value) / 255.0f;
}

// Channels a format lacks read as 0, and a missing alpha as 1. In the 16-bit cases the low byte
// comes first: {0x01, 0x01} is 257 and {0, 0x80} is 32768.
INSTANTIATE_TEST_SUITE_P(
    Formats, MTLTextureTexelTest,
    ::testing::Values(TexelCase{MTLPixelFormatR8Unorm, {10, 20}, 1, {k(20), 0, 0, 1}},
                      TexelCase{MTLPixelFormatRG8Unorm, {1, 2, 3, 4}, 1, {k(3), k(4), 0, 1}},
                      TexelCase{MTLPixelFormatRGBA8Unorm, {1, 2, 3, 4, 5, 6, 7, 8}, 1, {k(5), k(6), k(7), k(8)}},
                      TexelCase{MTLPixelFormatBGRA8Unorm, {1, 2, 3, 4, 5, 6, 7, 8}, 0, {k(3), k(2), k(1), k(4)}},
                      // Y0 Cb Y1 Cr: the second pixel reads (Cr, Y1, Cb).
                      TexelCase{MTLPixelFormatGBGR422, {16, 100, 235, 200}, 1, {k(200), k(235), k(100), 1}},
                      TexelCase{MTLPixelFormatGBGR422, {16, 100, 235, 200}, 0, {k(200), k(16), k(100), 1}},
                      // Cb Y0 Cr Y1.
                      TexelCase{MTLPixelFormatBGRG422, {100, 16, 200, 235}, 1, {k(200), k(235), k(100), 1}},
                      // Little-endian 16-bit channels.
                      TexelCase{MTLPixelFormatR16Unorm, {0, 0, 0xFF, 0xFF}, 1, {1, 0, 0, 1}},
                      TexelCase{MTLPixelFormatRG16Unorm, {0, 0, 0, 0, 0x01, 0x01, 0, 0x80}, 1,
                                {257.0f / 65535.0f, 32768.0f / 65535.0f, 0, 1}},
                      TexelCase{MTLPixelFormatRGBA16Unorm,
                                {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0x01, 0x01, 0xFF, 0xFF}, 1,
                                {1, 0, 257.0f / 65535.0f, 1}}));

TEST(MTLTextureTest, SixteenBitTexelsWriteAndReadBack)
{
    for (const MTLPixelFormat format : {MTLPixelFormatR16Unorm, MTLPixelFormatRG16Unorm, MTLPixelFormatRGBA16Unorm}) {
        auto texture = Make(format, 3, 2);
        ASSERT_TRUE(texture) << format;
        const float written[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        // Writes the last texel of the last row, so a wrong row or texel size would show up as a
        // wrong offset.
        texture->WriteTexel(2, 1, written);
        float read[4];
        texture->ReadTexel(2, 1, read);
        // Compares just the channels the format stores; the others read back as fixed values,
        // whatever was written.
        const int channels = format == MTLPixelFormatR16Unorm ? 1 : format == MTLPixelFormatRG16Unorm ? 2 : 4;
        // The tolerance is one 16-bit step, and rounding costs at most half of one: 0.25 x 65535 =
        // 16383.75 is stored as 16384.
        for (int c = 0; c < channels; ++c)
            EXPECT_NEAR(read[c], written[c], 1.0f / 65535.0f) << format << " channel " << c;
    }
}

TEST(MTLTextureTest, TexturesAreCountedAndTheNthCreationCanFail)
{
    // The count covers textures alive anywhere in the process, so the checks compare with this
    // starting value and not with zero.
    const int64_t before = MTLSoftwareGPUTesting::GetLiveTextureCount();
    {
        auto first = Make(MTLPixelFormatR8Unorm, 2, 2);
        EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveTextureCount(), before + 1);
        // Counting starts here and not at first: second is creation 1 and third is creation 2,
        // which fails. An aliasing texture counts like any other, and the failure is used up by
        // then, so fourth succeeds.
        MTLSoftwareGPUTesting::FailNthTexture(2);
        auto second = Make(MTLPixelFormatR8Unorm, 2, 2);
        std::vector<uint8_t> bytes(4);
        auto third = MTLTexture::MakeAliasing(MTLPixelFormatR8Unorm, 2, 2, bytes.data(), 2, nullptr);
        auto fourth = Make(MTLPixelFormatR8Unorm, 2, 2);
        EXPECT_TRUE(second);
        EXPECT_FALSE(third);
        EXPECT_TRUE(fourth);
        // first, second and fourth are alive; the failed creation adds nothing.
        EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveTextureCount(), before + 3);
    }
    // The textures went away with the block, which brings the count back down.
    EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveTextureCount(), before);
}

TEST(MTLTextureTest, LinearSamplingBlendsNeighboursAndClampsAtTheEdges)
{
    auto texture = Make(MTLPixelFormatR8Unorm, 2, 1);
    const uint8_t bytes[2] = {0, 255};
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 1), 0, bytes, 2);
    float rgba[4];
    // The texel centres are at u = 0.25 and 0.75, so 0.5 lies half way between them and gives (0 +
    // 1) / 2.
    texture->Sample(0.5f, 0.5f, MTLSamplerMinMagFilterLinear, rgba);
    EXPECT_NEAR(rgba[0], 0.5f, 1e-6);
    // Half a texel left of the first centre, the missing neighbour is taken as texel 0 again.
    // Wrapping round to the other edge would give 0.5.
    texture->Sample(0.0f, 0.5f, MTLSamplerMinMagFilterLinear, rgba);
    EXPECT_NEAR(rgba[0], 0.0f, 1e-6);
    // 0.75 x 2 = 1.5 falls within texel 1, which holds 255.
    texture->Sample(0.75f, 0.5f, MTLSamplerMinMagFilterNearest, rgba);
    EXPECT_NEAR(rgba[0], 1.0f, 1e-6);
}

TEST(MTLTextureTest, AliasingTextureSeesTheMemoryAndKeepsItsOwnerAlive)
{
    auto owner = std::make_shared<std::vector<uint8_t>>(16, 0);
    // Watches the vector without keeping it alive, which shows who still holds it.
    std::weak_ptr<std::vector<uint8_t>> watch = owner;
    auto texture = MTLTexture::MakeAliasing(MTLPixelFormatR8Unorm, 3, 2, owner->data(), 8, owner);
    ASSERT_TRUE(texture);
    (*owner)[8 + 2] = 255;
    // From here on the texture's own reference is what keeps the memory.
    owner.reset();
    EXPECT_FALSE(watch.expired());
    float rgba[4];
    // Row 1, column 2 is byte 8 + 2, written after the texture was made, so a texture that had
    // copied the memory would still read 0.
    texture->ReadTexel(2, 1, rgba);
    EXPECT_EQ(rgba[0], 1.0f);
    texture.reset();
    EXPECT_TRUE(watch.expired());
    // Rows that do not fit the row length are refused.
    std::vector<uint8_t> small(4);
    // Two RGBA texels need 8 bytes, but the row length given is 4.
    EXPECT_FALSE(MTLTexture::MakeAliasing(MTLPixelFormatRGBA8Unorm, 2, 1, small.data(), 4, nullptr));
}

// Runs of texels (reads at given coordinates, row reads, samples, row
// writes) give each texel exactly what the single-texel calls give it, in
// every format: edges clamped on the way in, texels outside skipped on the
// way out, channels outside [0, 1] clamped, the last texels of a run that
// is not a multiple of four.
TEST(MTLTextureTest, RunsOfTexelsGiveWhatSingleTexelCallsGive)
{
    // Seven is one group of four and three left over, and being odd it also ends a 4:2:2 row in
    // the middle of a pair.
    constexpr NSUInteger kWidth = 7;
    constexpr NSUInteger kHeight = 3;
    // A fixed seed gives the same texel bytes on each run, so a mismatch can be reproduced.
    std::mt19937 random(7);
    for (const MTLPixelFormat format :
         {MTLPixelFormatR8Unorm, MTLPixelFormatRG8Unorm, MTLPixelFormatRGBA8Unorm, MTLPixelFormatBGRA8Unorm,
          MTLPixelFormatGBGR422, MTLPixelFormatBGRG422, MTLPixelFormatR16Unorm, MTLPixelFormatRG16Unorm,
          MTLPixelFormatRGBA16Unorm}) {
        SCOPED_TRACE(format);
        auto texture = Make(format, kWidth, kHeight);
        ASSERT_TRUE(texture);
        // Whole rows, including the spare pixel that ends each 4:2:2 row: 7 pixels take four
        // pairs, 16 bytes.
        const size_t size = texture->GetBytesPerRow() * kHeight;
        for (size_t i = 0; i < size; ++i)
            texture->GetBytes()[i] = static_cast<uint8_t>(random());

        // Covers the texture and a border round it: x from -2 to 8 and y from -1 to 3, which makes
        // 11 x 5 = 55 positions.
        std::vector<int64_t> xs, ys;
        for (int64_t y = -1; y <= static_cast<int64_t>(kHeight); ++y)
            for (int64_t x = -2; x <= static_cast<int64_t>(kWidth) + 1; ++x) {
                xs.push_back(x);
                ys.push_back(y);
            }
        // Sized for the 55 texels of this first read, and reused below for 11 and 40 texels, which
        // fit.
        std::vector<float> run(4 * xs.size());
        texture->ReadTexels(xs.data(), ys.data(), xs.size(), run.data());
        for (size_t i = 0; i < xs.size(); ++i) {
            float one[4];
            texture->ReadTexel(xs[i], ys[i], one);
            // Compares bits and not values within a tolerance, so the run must do its arithmetic
            // to the same result.
            EXPECT_EQ(std::memcmp(one, &run[4 * i], sizeof(one)), 0) << xs[i] << "," << ys[i];
        }
        // Eleven texels from column -2 to column 8, so the row runs past both edges.
        texture->ReadRow(-2, 1, kWidth + 4, run.data());
        for (NSUInteger i = 0; i < kWidth + 4; ++i) {
            float one[4];
            texture->ReadTexel(static_cast<int64_t>(i) - 2, 1, one);
            EXPECT_EQ(std::memcmp(one, &run[4 * i], sizeof(one)), 0) << "row " << i;
        }

        // Reaches 0.2 beyond either edge, so the clamping of sample positions is compared too.
        std::uniform_real_distribution<float> coordinate(-0.2f, 1.2f);
        std::vector<float> us(40), vs(40);
        for (size_t i = 0; i < us.size(); ++i) {
            us[i] = coordinate(random);
            vs[i] = coordinate(random);
        }
        for (const MTLSamplerMinMagFilter filter : {MTLSamplerMinMagFilterNearest, MTLSamplerMinMagFilterLinear}) {
            texture->SampleTexels(us.data(), vs.data(), us.size(), filter, run.data());
            for (size_t i = 0; i < us.size(); ++i) {
                float one[4];
                texture->Sample(us[i], vs[i], filter, one);
                EXPECT_EQ(std::memcmp(one, &run[4 * i], sizeof(one)), 0) << us[i] << "," << vs[i] << " " << filter;
            }
        }

        // Writes from outside the left edge to beyond the right one, with
        // codes, values half way between two codes (which round to the even
        // one), and values anywhere, beyond the range too.
        std::vector<float> halves;
        for (int code = 0; code < 255; ++code) {
            const float half = (static_cast<float>(code) + 0.5f) / 255.0f;
            // Rounding to float can move a value off the exact tie, so just those that multiply
            // back to code + 0.5 are kept.
            if (half * 255.0f == static_cast<float>(code) + 0.5f)
                halves.push_back(half);
        }
        // The remainder below divides by halves.size(), which must not be zero.
        ASSERT_FALSE(halves.empty());
        std::uniform_real_distribution<float> value(-0.25f, 1.25f);
        std::vector<float> colours(4 * (kWidth + 5));
        // The kind of value changes with i % 3 while texels are four floats long, so over the 12
        // texels each channel meets all three kinds.
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = i % 3 == 0   ? static_cast<float>(random() % 256) / 255.0f
                         : i % 3 == 1 ? halves[random() % halves.size()]
                                      : value(random);
        // Starts as a byte copy of the texture, so any difference at the end comes from the
        // writes.
        auto single = Make(format, kWidth, kHeight);
        std::memcpy(single->GetBytes(), texture->GetBytes(), size);
        // Twelve texels from column -3 to column 8, of which columns 0 to 6 are inside.
        texture->WriteTexels(-3, 2, kWidth + 5, colours.data());
        for (NSUInteger i = 0; i < kWidth + 5; ++i)
            single->WriteTexel(static_cast<int64_t>(i) - 3, 2, &colours[4 * i]);
        // Row 3 is just below the last row. The write goes to this texture alone, so the
        // comparison fails if it changes anything.
        texture->WriteTexels(0, static_cast<int64_t>(kHeight), 4, colours.data());
        // Covers the whole memory, so a write that strayed into another row or the spare bytes is
        // caught as well.
        EXPECT_EQ(std::memcmp(single->GetBytes(), texture->GetBytes(), size), 0);
    }
}

TEST(MTLTextureTest, UnsupportedFormatsAndEmptySizesMakeNoTexture)
{
    EXPECT_FALSE(Make(MTLPixelFormatInvalid, 4, 4));
    EXPECT_FALSE(Make(MTLPixelFormatR8Unorm, 0, 4));
}

} // namespace

// The last pixel of an odd-width 4:2:2 row reads its pair's chroma from the
// texture's own row (a row holds whole pairs); an aliased row that is too
// short for the last pair is refused.
TEST(MTLTextureTest, OddWidth422RowsHoldWholePairs)
{
    for (const MTLPixelFormat format : {MTLPixelFormatBGRG422, MTLPixelFormatGBGR422}) {
        SCOPED_TRACE(format);
        const auto texture = MTLTexture::Make(MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, 3, 2, false));
        ASSERT_TRUE(texture);
        // Three pixels take two pairs of 4 bytes each, not 3 x 2 = 6 bytes.
        EXPECT_EQ(texture->GetBytesPerRow(), 8u);
        // Fills both 8-byte rows; 51 / 255 = 0.2, the value each colour channel must read.
        std::fill(texture->GetBytes(), texture->GetBytes() + 16, uint8_t{51});
        float rgba[4];
        // Pixel 2 opens the second pair of row 1, bytes 12 to 15 of the texture.
        texture->ReadTexel(2, 1, rgba);
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(rgba[c], 0.2f);
        std::vector<uint8_t> bytes(12);
        // Six bytes would do at two bytes a pixel, but they cut the last pair in half.
        EXPECT_FALSE(MTLTexture::MakeAliasing(format, 3, 2, bytes.data(), 6, nullptr));
        EXPECT_TRUE(MTLTexture::MakeAliasing(format, 3, 1, bytes.data(), 8, nullptr));
    }
}
