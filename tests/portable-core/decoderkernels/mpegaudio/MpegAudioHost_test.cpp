// The test host the kernels assume: header parsing and frame lengths, the
// standard tables' forms, resynchronisation, refused and damaged frames, and
// a stream decoded in two halves.
#include "tests/portable-core/decoderkernels/mpegaudio/MpegAudioFixtureFiles.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioFrameHeader.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioHost.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioLayer1Writer.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioStandardTables.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Outcome = CMpegAudioHost::Outcome;
using Format = MpegAudioSampleFormat;

const MpegAudioTables& Tables() { return CMpegAudioStandardTables::Shared().Tables(); }

TEST(MpegAudioFrameHeader, ParsesValidHeadersAndRefusesTheRest)
{
    struct Case {
        uint8_t bytes[4];
        bool valid;
        int layer, mode;
        size_t frameBytes, headerBytes;
    };
    const Case cases[] = {
        {{0xFF, 0xFD, 0xA4, 0x00}, true, 2, 0, 576, 4},  // Layer II, 48 kHz, 192 kbit/s
        {{0xFF, 0xFC, 0xA4, 0x40}, true, 2, 1, 576, 6},  // with a CRC, joint stereo
        {{0xFF, 0xFD, 0x92, 0xC0}, true, 2, 3, 523, 4},  // 44.1 kHz, 160 kbit/s, padding
        {{0xFF, 0xFF, 0xE4, 0x80}, true, 1, 2, 448, 4},  // Layer I, 48 kHz, 448 kbit/s
        {{0xFF, 0xFF, 0x12, 0x00}, true, 1, 0, 36, 4},   // Layer I, 44.1 kHz, 32 kbit/s, padding slot of 4 bytes
        {{0xFF, 0xF5, 0x80, 0xC0}, true, 2, 3, 417, 4},  // low sampling frequencies: 22.05 kHz, 64 kbit/s
        {{0xFF, 0xFD, 0x04, 0x00}, false, 2, 0, 0, 4},   // free format
        {{0xFF, 0xFD, 0xF4, 0x00}, false, 2, 0, 0, 4},   // bit-rate index 15
        {{0xFF, 0xFD, 0xAC, 0x00}, false, 2, 0, 0, 4},   // sampling frequency index 3
        {{0xFF, 0xFB, 0xA4, 0x00}, false, 3, 0, 0, 4},   // Layer III
        {{0xFF, 0xED, 0xA4, 0x00}, false, 2, 0, 0, 4},   // version code 1 (reserved)
        {{0xFF, 0xE5, 0xA4, 0x00}, false, 2, 0, 0, 4},   // version code 0
        {{0xFF, 0x7D, 0xA4, 0x00}, false, 2, 0, 576, 4}, // no sync word (the fields are fine)
    };
    for (const Case& c : cases) {
        MpegAudioHeader header;
        EXPECT_EQ(CMpegAudioFrameHeader::Parse(c.bytes, header), c.valid)
            << std::hex << int(c.bytes[1]) << int(c.bytes[2]);
        EXPECT_EQ(CMpegAudioFrameHeader::FrameBytes(header), c.frameBytes);
        EXPECT_EQ(CMpegAudioFrameHeader::Layer(header), c.layer);
        EXPECT_EQ(header.mode, c.mode);
        EXPECT_EQ(CMpegAudioFrameHeader::HeaderBytes(header), c.headerBytes);
    }
}

TEST(MpegAudioStandardTables, ChoicesFollowSamplingFrequencyAndBitRatePerChannel)
{
    const MpegAudioTables& t = Tables();
    // [frequency index][bit-rate index]: 44.1, 48, 32 kHz.
    EXPECT_EQ(t.twoChannelChoices[1][10].sbLimit, 27);  // 48 kHz, 96 a channel: 3-B.2a
    EXPECT_EQ(t.twoChannelChoices[0][10].sbLimit, 30);  // 44.1 kHz, 96 a channel: 3-B.2b
    EXPECT_EQ(t.twoChannelChoices[0][5].sbLimit, 8);    // 44.1 kHz, 40 a channel: 3-B.2c
    EXPECT_EQ(t.twoChannelChoices[2][5].sbLimit, 12);   // 32 kHz, 40 a channel: 3-B.2d
    EXPECT_EQ(t.oneChannelChoices[0][5].sbLimit, 27);   // 44.1 kHz, 80: 3-B.2a
    EXPECT_EQ(t.oneChannelChoices[2][2].sbLimit, 12);   // 32 kHz, 48: 3-B.2d
    EXPECT_EQ(t.lowRateChoice.sbLimit, 30);
    for (int sfi = 0; sfi < 3; ++sfi)
        for (int index : {0, 15}) {
            EXPECT_EQ(t.oneChannelChoices[sfi][index].sbLimit, 0);
            EXPECT_EQ(t.twoChannelChoices[sfi][index].sbLimit, 0);
        }
    // Rows: nbal, then classes by steps (3-B.2a subband 0: 3, 7, 15 ... steps).
    const uint8_t* row = t.twoChannelChoices[1][10].allocRows[0];
    EXPECT_EQ(row[0], 4);
    EXPECT_EQ(t.quantClasses[row[1]].levels, 3);
    EXPECT_EQ(t.quantClasses[row[2]].levels, 7);
    EXPECT_EQ(t.quantClasses[row[15]].levels, 65535);
    EXPECT_EQ(t.twoChannelChoices[1][10].allocRows[26][0], 2);
    // Degrouping keeps the third value unreduced, so codes past N^3 are refused.
    EXPECT_EQ(t.degroup3[5][0], 2);
    EXPECT_EQ(t.degroup3[5][1], 1);
    EXPECT_EQ(t.degroup3[5][2], 0);
    EXPECT_EQ(t.degroup3[27][2], 3);
    EXPECT_EQ(t.degroup9[1023][2], 12);
    EXPECT_DOUBLE_EQ(t.quantClasses[0].scale * -2 + t.quantClasses[0].offset, -2.0 / 3.0);
    EXPECT_FLOAT_EQ(t.layer1Factors[15], 2.0f / 32767.0f);
}

// The window of Table 3-B.3 is odd about its middle except at multiples of
// 64, where it is even: a typo in one of a pair shows here.
TEST(MpegAudioStandardTables, WindowHasItsSymmetry)
{
    const int32_t* d = CMpegAudioStandardTables::kWindowUnits;
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[256], 75038);
    for (int i = 1; i < 512; ++i)
        EXPECT_EQ(d[i], i % 64 == 0 ? d[512 - i] : -d[512 - i]) << "D(" << i << ")";
}

std::vector<uint8_t> Layer1Frame(const CMpegAudioLayer1Writer::Content& content,
                                 const CMpegAudioLayer1Writer::Settings& settings = {})
{
    return CMpegAudioLayer1Writer::Write(settings, content);
}

// Junk before and between frames is skipped; the frames decode as without it.
TEST(MpegAudioHost, FindsFramesPastJunk)
{
    const std::vector<uint8_t> clean = ReadMpegAudioFixture("mp2-48k-stereo-192k.mp2");
    std::vector<uint8_t> junky;
    std::mt19937 random(2);
    auto junk = [&](int n) {
        for (int i = 0; i < n; ++i)
            junky.push_back(uint8_t(random() % 255));  // never 0xFF: no false sync word
    };
    junk(301);
    CMpegAudioHost::Frame frame;
    for (size_t from = 0; CMpegAudioHost::FindFrame(clean, from, frame); from = frame.offset + frame.bytes) {
        junky.insert(junky.end(), clean.begin() + ptrdiff_t(frame.offset),
                     clean.begin() + ptrdiff_t(frame.offset + frame.bytes));
        junk(17);
    }
    CMpegAudioHost a(Tables(), {}), b(Tables(), {});
    EXPECT_TRUE(a.DecodeStream(junky) == b.DecodeStream(clean));
}

// A frame whose allocations need more bits than it holds decodes "true" from
// the zero-padded copy but ends past its length: silence, and the filter
// bank starts again.
TEST(MpegAudioHost, DamagedAndRefusedFramesGiveSilence)
{
    CMpegAudioLayer1Writer writer(3);
    CMpegAudioLayer1Writer::Settings big;
    const std::vector<uint8_t> good = Layer1Frame(writer.RandomContent(big), big);
    CMpegAudioLayer1Writer::Content heavy = writer.RandomContent(big);
    std::vector<uint8_t> damaged = Layer1Frame(heavy, big);
    damaged[2] = uint8_t((damaged[2] & 0x0F) | (2 << 4));  // 64 kbit/s: a frame of 64 bytes
    damaged.resize(64);
    CMpegAudioLayer1Writer::Content forbidden;
    forbidden.allocation[0][9] = 15;
    const std::vector<uint8_t> refused = Layer1Frame(forbidden, big);

    std::vector<uint8_t> stream = good;
    stream.insert(stream.end(), damaged.begin(), damaged.end());
    stream.insert(stream.end(), good.begin(), good.end());
    stream.insert(stream.end(), refused.begin(), refused.end());
    stream.insert(stream.end(), good.begin(), good.end());

    CMpegAudioHost host(Tables(), {Format::F32, false});
    std::vector<Outcome> outcomes;
    const std::vector<float> pcm = ReinterpretPcm<float>(host.DecodeStream(stream, &outcomes));
    ASSERT_EQ(outcomes, (std::vector<Outcome>{Outcome::Decoded, Outcome::Damaged, Outcome::Decoded, Outcome::Refused,
                                              Outcome::Decoded}));
    ASSERT_EQ(pcm.size(), 5u * 768);
    auto frameOf = [&](int i) { return std::vector<float>(pcm.begin() + i * 768, pcm.begin() + (i + 1) * 768); };
    auto silent = [](const std::vector<float>& f) {
        return std::all_of(f.begin(), f.end(), [](float v) { return v == 0; });
    };
    EXPECT_FALSE(silent(frameOf(0)));
    EXPECT_TRUE(silent(frameOf(1)));
    EXPECT_TRUE(silent(frameOf(3)));
    // After a silent frame the good frame decodes from a cleared filter bank,
    // exactly as the first one did.
    EXPECT_EQ(frameOf(2), frameOf(0));
    EXPECT_EQ(frameOf(4), frameOf(0));
}

// Decoding a stream in two halves on one host gives the output of one run.
TEST(MpegAudioHost, TwoHalvesEqualOneRun)
{
    for (const MpegAudioFixture& fixture : kMpegAudioFixtures) {
        const std::vector<uint8_t> stream = ReadMpegAudioFixture(fixture.stream);
        CMpegAudioHost::Frame frame;
        size_t middle = 0;
        int frames = 0;
        for (size_t from = 0; CMpegAudioHost::FindFrame(stream, from, frame); from = frame.offset + frame.bytes)
            if (++frames == 5)
                middle = frame.offset + frame.bytes;
        ASSERT_GT(middle, 0u);
        CMpegAudioHost whole(Tables(), {Format::S32Q24, false}), halves(Tables(), {Format::S32Q24, false});
        std::vector<uint8_t> joined = halves.DecodeStream(std::span(stream).first(middle));
        const std::vector<uint8_t> rest = halves.DecodeStream(std::span(stream).subspan(middle));
        joined.insert(joined.end(), rest.begin(), rest.end());
        EXPECT_TRUE(joined == whole.DecodeStream(stream)) << fixture.stream;
    }
}

} // namespace
