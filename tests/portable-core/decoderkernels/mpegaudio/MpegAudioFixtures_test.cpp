// The committed Layer I and Layer II fixtures through the host: the F32 and
// S16 output against ffmpeg's and mpg123's decodes, every format and layout
// against the F32 output converted by the format's rules, and the scalar
// synthesis against the vector ones.
#include "tests/portable-core/decoderkernels/mpegaudio/MpegAudioFixtureFiles.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/decoderkernels/CPcmComparison.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioFrameHeader.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioHost.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioLayer1Writer.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioStandardTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Format = MpegAudioSampleFormat;
using Outcome = CMpegAudioHost::Outcome;

const MpegAudioTables& Tables() { return CMpegAudioStandardTables::Shared().Tables(); }

// Each call builds its own host, so no decode starts from what an earlier stream or format left
// behind.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& stream, Format format, bool monoToStereo = false,
                            std::vector<Outcome>* outcomes = nullptr)
{
    CMpegAudioHost host(Tables(), {format, monoToStereo});
    return host.DecodeStream(stream, outcomes);
}

// The headers of a stream's frames.
std::vector<MpegAudioHeader> Headers(const std::vector<uint8_t>& stream)
{
    std::vector<MpegAudioHeader> headers;
    CMpegAudioHost::Frame frame;
    // The search resumes at the first byte after the frame just found, so frames of different
    // sizes are walked correctly and none is counted twice.
    for (size_t from = 0; CMpegAudioHost::FindFrame(stream, from, frame); from = frame.offset + frame.bytes)
        headers.push_back(frame.header);
    return headers;
}

int16_t ToS16(float value)
{
    // Clamping comes before the cast because converting an out-of-range value to int16_t would not
    // keep its sign or size: 1.0 scales to 32768 and becomes 32767, while -1.0 becomes exactly
    // -32768. Halves go to the even neighbour in the default rounding mode.
    return int16_t(std::nearbyint(std::clamp(double(value) * 32768.0, -32768.0, 32767.0)));
}

class MpegAudioFixtureTest : public testing::TestWithParam<MpegAudioFixture> {};

TEST_P(MpegAudioFixtureTest, DecodesLikeFfmpegAndMpg123)
{
    const MpegAudioFixture& fixture = GetParam();
    const std::vector<uint8_t> stream = ReadMpegAudioFixture(fixture.stream);
    ASSERT_FALSE(stream.empty());
    std::vector<Outcome> outcomes;
    const std::vector<float> f32 = ReinterpretPcm<float>(Decode(stream, Format::F32, false, &outcomes));
    const std::vector<int16_t> s16 = ReinterpretPcm<int16_t>(Decode(stream, Format::S16));
    // With no outcomes the loop below would check nothing and still pass.
    ASSERT_FALSE(outcomes.empty());
    for (Outcome outcome : outcomes)
        EXPECT_EQ(outcome, Outcome::Decoded);

    for (const char* oracle : {".ffmpeg.f32", ".mpg123.f32"}) {
        SCOPED_TRACE(oracle);
        // A reference is named after its stream plus the suffix, as in
        // twolame-dual-192k.mp2.ffmpeg.f32.
        const std::vector<float> reference = ReadMpegAudioReference(std::string(fixture.stream) + oracle);
        const CPcmComparison floats = CPcmComparison::Compare(reference, f32);
        ASSERT_TRUE(floats.valid) << reference.size() << " reference samples, " << f32.size() << " decoded";
        EXPECT_LE(floats.maxDifference, 2e-6);

        std::vector<int16_t> reference16(reference.size());
        std::transform(reference.begin(), reference.end(), reference16.begin(), ToS16);
        const CPcmComparison shorts = CPcmComparison::Compare(reference16, s16);
        ASSERT_TRUE(shorts.valid);
        // Floats that differ by 2e-6 are about 0.066 of a 16-bit step apart once scaled by 32768.
        // That is enough to land on different sides of a rounding boundary, so a difference of one
        // step is accepted.
        EXPECT_LE(shorts.maxDifference, 1.0);
    }
}

// What each fixture is there for is in it.
TEST(MpegAudioFixtureContents, CarryTheFeaturesTheyStandFor)
{
    auto count = [](const char* name, const std::function<bool(const MpegAudioHeader&)>& pick) {
        int n = 0;
        for (const MpegAudioHeader& header : Headers(ReadMpegAudioFixture(name)))
            n += pick(header) ? 1 : 0;
        return n;
    };
    auto all = [&](const char* name, const std::function<bool(const MpegAudioHeader&)>& pick) {
        return count(name, pick) == int(Headers(ReadMpegAudioFixture(name)).size());
    };
    // Layer codes run backwards in the header: 2 is Layer II and 3 is Layer I. Version code 3 is
    // MPEG-1, where frequency index 1 means 48 kHz and Layer II bit-rate index 10 means 192
    // kbit/s.
    EXPECT_TRUE(all("mp2-48k-stereo-192k.mp2", [](const MpegAudioHeader& h) {
        return h.layerCode == 2 && h.versionCode == 3 && h.samplingFrequencyIndex == 1 && h.bitRateIndex == 10;
    }));
    // Version code 2 is MPEG-2 with its lower sampling frequencies, so frequency index 0 means
    // 22.05 kHz here and not 44.1 kHz.
    EXPECT_TRUE(all("mp2-22k-mono-64k.mp2", [](const MpegAudioHeader& h) {
        return h.layerCode == 2 && h.versionCode == 2 && h.samplingFrequencyIndex == 0 && h.mode == 3;
    }));
    // Only two joint-stereo frames are required, so the stream may hold frames of other modes too.
    EXPECT_GE(count("twolame-joint-96k.mp2", [](const MpegAudioHeader& h) { return h.mode == 1; }), 2);
    EXPECT_TRUE(all("twolame-dual-192k.mp2", [](const MpegAudioHeader& h) { return h.mode == 2; }));
    // The protection bit is inverted: 0 means that a 16-bit CRC follows the header.
    EXPECT_TRUE(all("twolame-crc-128k.mp2", [](const MpegAudioHeader& h) { return h.protectionBit == 0; }));
    EXPECT_TRUE(all("layer1-writer-stereo.mp1", [](const MpegAudioHeader& h) { return h.layerCode == 3; }));
    for (int mode : {0, 1, 2})
        EXPECT_GE(count("layer1-writer-stereo.mp1", [&](const MpegAudioHeader& h) { return h.mode == mode; }), 1);
    EXPECT_TRUE(
        all("layer1-writer-mono.mp1", [](const MpegAudioHeader& h) { return h.layerCode == 3 && h.mode == 3; }));
}

// The two formats' outputs of one stream, both through the given layout.
void ExpectConvertedFromF32(const std::vector<float>& f32, const std::vector<uint8_t>& pcm, Format format,
                            bool duplicated)
{
    const size_t step = duplicated ? 2 : 1;
    const size_t element = format == Format::S16 || format == Format::S16Swapped ? 2 : 4;
    // This size check also keeps the reads below inside pcm. For example, 384 floats duplicated
    // into 16-bit pairs need 384 x 2 x 2 = 1536 bytes.
    ASSERT_EQ(pcm.size(), f32.size() * step * element);
    for (size_t i = 0; i < f32.size(); ++i) {
        for (size_t copy = 0; copy < step; ++copy) {
            // Copies of one sample lie next to each other: with duplicated 16-bit output, sample 3
            // copy 1 is at byte (3 x 2 + 1) x 2 = 14.
            const uint8_t* at = pcm.data() + (i * step + copy) * element;
            if (element == 2) {
                const float scaled = f32[i] * 32768.0f;
                // The order of the comparisons settles the edge cases: a NaN fails the first one
                // and becomes 32767, which std::clamp would not give.
                const float clamped = scaled < 32767.0f ? (scaled > -32768.0f ? scaled : -32768.0f) : 32767.0f;
                // Going through int16_t keeps the two's-complement pattern, so -1 is compared as
                // 0xFFFF and can be byte-swapped as an unsigned value.
                uint16_t expected = uint16_t(int16_t(std::nearbyint(clamped)));
                if (format == Format::S16Swapped)
                    expected = __builtin_bswap16(expected);
                uint16_t actual;
                std::memcpy(&actual, at, 2);
                ASSERT_EQ(actual, expected) << "sample " << i;
            } else {
                uint32_t expected, actual;
                std::memcpy(&actual, at, 4);
                if (format == Format::F32) {
                    // Floats are compared as bit patterns, so 0.0 and -0.0 count as different and
                    // a NaN can match itself.
                    std::memcpy(&expected, &f32[i], 4);
                } else {
                    // Q24 puts 1.0 at 2^24 = 16777216, so 0.5 becomes 8388608. There is no clamp
                    // on this path: the cast relies on samples staying within -128 to just under
                    // 128, the range of a 32-bit Q24 value.
                    expected = uint32_t(int32_t(std::nearbyint(f32[i] * 16777216.0f)));
                    if (format == Format::S32Q24Swapped)
                        expected = __builtin_bswap32(expected);
                }
                ASSERT_EQ(actual, expected) << "sample " << i;
            }
        }
    }
}

TEST_P(MpegAudioFixtureTest, EveryFormatAndLayoutIsTheF32OutputConverted)
{
    const MpegAudioFixture& fixture = GetParam();
    const std::vector<uint8_t> stream = ReadMpegAudioFixture(fixture.stream);
    const std::vector<float> f32 = ReinterpretPcm<float>(Decode(stream, Format::F32));
    for (Format format : {Format::S16, Format::S16Swapped, Format::F32, Format::S32Q24, Format::S32Q24Swapped}) {
        SCOPED_TRACE(int(format));
        ExpectConvertedFromF32(f32, Decode(stream, format), format, false);
        // Only one-channel streams have a single sample to duplicate, so the doubled layout is
        // limited to them.
        if (fixture.channels == 1)
            ExpectConvertedFromF32(f32, Decode(stream, format, true), format, true);
    }
}

// Each vector level the processor has (SSSE3 alone, and everything it has,
// AVX2 included) against the scalar reference, byte for byte.
TEST_P(MpegAudioFixtureTest, ScalarAndSimdSynthesisGiveTheSameBytes)
{
    if ((NoxCpuInfo.featureFlags & NoxCpuSSSE3) == 0)
        GTEST_SKIP() << "no SSSE3 on this processor";
    const MpegAudioFixture& fixture = GetParam();
    const std::vector<uint8_t> stream = ReadMpegAudioFixture(fixture.stream);
    // The flags are read before the first override is created, so both levels below derive from
    // the same starting set.
    const uint32_t all = NoxCpuInfo.featureFlags;
    for (Format format : {Format::S16, Format::S16Swapped, Format::F32, Format::S32Q24, Format::S32Q24Swapped})
        for (bool monoToStereo : fixture.channels == 1 ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
            std::vector<uint8_t> scalar;
            {
                // The enclosing block destroys this override before the loop below creates its
                // own, so the overrides never nest. Zero flags select the scalar reference.
                CNoxCpuFeatureOverride noSimd(0);
                scalar = Decode(stream, format, monoToStereo);
            }
            // Clearing one bit leaves the other features on. On a processor without AVX2 both
            // entries are equal and the same level is run twice.
            for (uint32_t features : {all & ~NoxCpuAVX2, all}) {
                CNoxCpuFeatureOverride level(features);
                EXPECT_TRUE(Decode(stream, format, monoToStereo) == scalar)
                    << "format " << int(format) << ", monoToStereo " << monoToStereo << ", features " << features;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MpegAudioFixtureTest, testing::ValuesIn(kMpegAudioFixtures),
                         [](const testing::TestParamInfo<MpegAudioFixture>& info) {
                             std::string name = info.param.stream;
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so twolame-crc-128k.mp2 becomes twolame_crc_128k_mp2. The
                             // names must stay distinct after this replacement. The unsigned char
                             // cast is needed because isalnum is undefined for negative values.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// The committed Layer I streams are the writer's output for their seeds.
TEST(MpegAudioLayer1WriterFixtures, AreWhatTheWriterMakes)
{
    for (bool mono : {false, true}) {
        // One writer serves all twelve frames, so its random sequence runs on from frame to frame.
        // Changing the seed, the number of frames or their order changes the expected file.
        CMpegAudioLayer1Writer writer(mono ? 74 : 73);
        std::vector<uint8_t> written;
        for (int i = 0; i < 12; ++i) {
            CMpegAudioLayer1Writer::Settings settings;
            // The index runs from 6 to 14 over the first nine frames, then starts again with 6, 7
            // and 8 for the last three.
            settings.bitRateIndex = 6 + i % 9;
            // The stereo stream repeats a cycle of six frames: four joint-stereo frames, one
            // stereo and one dual-channel. In the joint frames i % 6 is also the mode extension, 0
            // to 3, which puts the bound at 4, 8, 12 and 16. The contents test above relies on
            // modes 0, 1 and 2 all occurring.
            settings.mode = mono ? 3 : (i % 6 < 4 ? 1 : i % 6 == 4 ? 0 : 2);
            settings.modeExtension = settings.mode == 1 ? i % 6 : 0;
            const auto frame = CMpegAudioLayer1Writer::Write(settings, writer.RandomContent(settings));
            written.insert(written.end(), frame.begin(), frame.end());
        }
        // The whole stream must match byte for byte, so a change to what the writer draws or how
        // it lays out a frame also requires new fixtures and new reference decodes.
        EXPECT_TRUE(written == ReadMpegAudioFixture(mono ? "layer1-writer-mono.mp1" : "layer1-writer-stereo.mp1"));
    }
}

} // namespace
