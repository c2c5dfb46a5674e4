/*
 * Checks the ADTS header parser and writer against hand-made bytes, then against real AAC files. A
 * header reaches the writer in two ways: parsed from data, when it goes back out with its own
 * frame length, or built from a rate and channel count, when the payload size passed in sets the
 * length. The fixture tests join the two: Frames cuts a file into payloads with the parser, each
 * payload goes behind a built header, and ffprobe and a decoder judge the result.
 */
#include "engine/codecs/bitstream/AdtsHeader.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(AdtsHeaderTest, ParsesAndWritesBackAHeader) {
    const Bytes data = {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC};
    AdtsHeader header;
    ASSERT_TRUE(ParseAdtsHeader(header, data.data(), 7).Succeeded());
    EXPECT_EQ(header.fValid, 1);
    EXPECT_EQ(header.fMpegVersion, 0);
    EXPECT_EQ(header.fLayer, 0);
    EXPECT_EQ(header.fCrcPresent, 0);
    EXPECT_EQ(header.fAudioObjectType, 2);
    EXPECT_EQ(header.fSamplingFrequencyIndex, 4);
    EXPECT_EQ(AacSampleRateFromIndex(header.fSamplingFrequencyIndex), 44100);
    EXPECT_EQ(header.fChannelConfiguration, 2);
    // The 13 length bits lie across bytes 3 to 5: 0 << 11 | 0x02 << 3 | 0x1F >> 5 gives 16. Only 7
    // bytes were passed in, so parsing does not ask for the whole frame to be present.
    EXPECT_EQ(header.fFrameLength, 16u);
    EXPECT_EQ(header.fBufferFullness, 0x7FF);
    EXPECT_EQ(header.fRawDataBlocks, 1);
    EXPECT_EQ(header.fHeaderLength, 7u);
    uint8_t out[9] = {};
    uint32_t size = sizeof out;
    // Payload size 123 and block count 2 must have no effect: a parsed header writes its own
    // length 16 and block count 1, or the bytes would differ from data.
    ASSERT_TRUE(WriteAdtsHeader(header, out, size, 123, 2).Succeeded());
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(Bytes(out, out + 7), data);
}

TEST(AdtsHeaderTest, BuildsHeadersFromParameters) {
    const AdtsHeader header(48000, 2, true);
    uint8_t out[8] = {};
    uint32_t size = 8;
    ASSERT_TRUE(WriteAdtsHeader(header, out, size, 200, 1).Succeeded());
    EXPECT_EQ(size, 7u);
    // 200 payload bytes plus 7 header bytes make 207, or 0xCF: the upper bits give 0x19 and the
    // low three the top of 0xE0.
    EXPECT_EQ(Bytes(out, out + 7), (Bytes{0xFF, 0xF1, 0x4C, 0x80, 0x19, 0xE0, 0x00}));
    const AdtsHeader mpeg2(48000, 2, false);
    // size goes in as the capacity and comes out as the bytes written, so it is set again before
    // the next call.
    size = 8;
    ASSERT_TRUE(WriteAdtsHeader(mpeg2, out, size, 200, 1).Succeeded());
    EXPECT_EQ(out[1], 0xF9);
    // Neither value has an entry of its own, so both fields fall back to 0, whereas the index
    // lookup below answers 13 for a rate of 0. Seven channels have no configuration because the
    // value 7 stands for eight.
    const AdtsHeader odd(12345, 7, true);
    EXPECT_EQ(odd.fSamplingFrequencyIndex, 0);
    EXPECT_EQ(odd.fChannelConfiguration, 0);
    EXPECT_EQ(AacIndexFromSampleRate(0), 13);
    EXPECT_EQ(AacConfigFromChannelCount(8), 7);
    EXPECT_EQ(AacSampleRateFromIndex(16), 0);
    EXPECT_EQ(AacChannelCountFromConfig(8), 0);
    EXPECT_EQ(AacChannelCountFromConfig(0), 2);
}

TEST(AdtsHeaderTest, RefusesWhatItCannotHold) {
    AdtsHeader header;
    const Bytes six = {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F};
    EXPECT_EQ(ParseAdtsHeader(header, six.data(), 6).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_EQ(header.fValid, 0);
    EXPECT_FALSE(IsAdtsFrame(six.data(), 6));
    const Bytes noSync = {0xFF, 0xE1, 0x50, 0x80, 0x02, 0x1F, 0xFC};
    EXPECT_EQ(ParseAdtsHeader(header, noSync.data(), 7).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_FALSE(IsAdtsFrame(noSync.data(), 7));
    EXPECT_EQ(ParseAdtsHeader(header, nullptr, 7).GetCode(), KTAVResult::ErrNullPointer);
    // A CRC header needs its 9 bytes.
    const Bytes crc = {0xFF, 0xF0, 0x50, 0x80, 0x02, 0x1F, 0xFC, 0xAB, 0xCD};
    EXPECT_EQ(ParseAdtsHeader(header, crc.data(), 8).GetCode(), KTAVResult::ErrInvalidFormat);
    ASSERT_TRUE(ParseAdtsHeader(header, crc.data(), 9).Succeeded());
    EXPECT_EQ(header.fHeaderLength, 9u);

    uint8_t out[9] = {};
    uint32_t size = 9;
    ASSERT_TRUE(WriteAdtsHeader(header, out, size, 0, 1).Succeeded());
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(Bytes(out, out + 9), crc);
    size = 8;
    // The parsed header still carries its CRC, so 8 bytes of room is one too few, and the refused
    // call leaves size as it was.
    EXPECT_EQ(WriteAdtsHeader(header, out, size, 0, 1).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(size, 8u);

    const AdtsHeader built(48000, 2, true);
    uint8_t untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    size = 6;
    EXPECT_EQ(WriteAdtsHeader(built, untouched, size, 10, 1).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(untouched[0], 1);
    size = 8;
    EXPECT_EQ(WriteAdtsHeader(built, nullptr, size, 10, 1).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(WriteAdtsHeader(built, untouched, size, kAdtsMaxPayload + 1, 1).GetCode(), KTAVResult::ErrInvalidParameter);
    EXPECT_TRUE(WriteAdtsHeader(built, untouched, size, kAdtsMaxPayload, 1).Succeeded());
    // Other values keep their low bits: a block count of 0 writes the field 3,
    // a payload of -8 a frame length of 8191.
    size = 8;
    // The field holds the count minus one, so 0 becomes -1, whose low two bits are 3.
    ASSERT_TRUE(WriteAdtsHeader(built, untouched, size, 100, 0).Succeeded());
    EXPECT_EQ(untouched[6] & 3, 3);
    size = 8;
    // -8 plus the 7 header bytes is -1, and its low 13 bits are all ones.
    ASSERT_TRUE(WriteAdtsHeader(built, untouched, size, -8, 1).Succeeded());
    EXPECT_EQ((untouched[3] & 3) << 11 | untouched[4] << 3 | untouched[5] >> 5, 8191);
}

TEST(AdtsHeaderTest, BitRateEstimate) {
    // 100 frames of 1024 samples at 44100 Hz last about 2.32 s, so 16000 bytes come to 55125
    // bit/s, expected as 56000; in the next case 187500 becomes 192000. Both land on the next
    // higher multiple of 8000.
    EXPECT_EQ(EstimateAacBitrate(44100, 100, 16000), 56000u);
    EXPECT_EQ(EstimateAacBitrate(48000, 1000, 500000), 192000u);
    EXPECT_EQ(EstimateAacBitrate(0, 100, 16000), 0u);
    EXPECT_EQ(EstimateAacBitrate(48000, 0, 16000), 0u);
    // Beyond 32 bits the bit rate wraps: 2^32 + 8 kbit/s gives 8000 bit/s
    // modulo 2^32 (one frame of 1024 samples at 1024 Hz lasts a second).
    const uint64_t bytes = ((uint64_t{1} << 32) + 8) * 1000 / 8;
    EXPECT_EQ(EstimateAacBitrate(1024, 1, bytes), static_cast<uint32_t>((((uint64_t{1} << 32) + 8) * 1000)));
}

struct AdtsFixture {
    const char* name;
    int rate;
    int channels;
};

class AdtsFixtureTest : public ::testing::TestWithParam<AdtsFixture> {};

// Splits an ADTS file into its frames with the parser.
std::vector<std::pair<AdtsHeader, Bytes>> Frames(const Bytes& data) {
    std::vector<std::pair<AdtsHeader, Bytes>> frames;
    size_t pos = 0;
    while (pos < data.size()) {
        AdtsHeader header;
        const auto left = static_cast<uint32_t>(data.size() - pos);
        // A frame length below the header length would turn the payload range around, and a length
        // of 0 would never advance pos, so either ends the loop, as does a frame cut off by the
        // end of the data.
        if (!ParseAdtsHeader(header, data.data() + pos, left).Succeeded() || header.fFrameLength > left ||
            header.fFrameLength < header.fHeaderLength)
            break;
        frames.emplace_back(header, Bytes(data.begin() + static_cast<std::ptrdiff_t>(pos + header.fHeaderLength),
                                          data.begin() + static_cast<std::ptrdiff_t>(pos + header.fFrameLength)));
        pos += header.fFrameLength;
    }
    // Bytes left over fail the test here, but the frames found so far are still returned.
    EXPECT_EQ(pos, data.size());
    return frames;
}

TEST_P(AdtsFixtureTest, FramesMatchFFprobeAndReframeCleanly) {
    const AdtsFixture& f = GetParam();
    const std::string path = CTestMediaTools::FixturePath(f.name);
    const auto frames = Frames(CTestMediaTools::ReadFile(path));
    const auto probe = CTestMediaTools::Probe("-count_packets -show_streams", path)["streams"][0];
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(static_cast<int>(frames.size()), std::stoi(probe["nb_read_packets"].get<std::string>()));
    EXPECT_EQ(AacSampleRateFromIndex(frames[0].first.fSamplingFrequencyIndex), std::stoi(probe["sample_rate"].get<std::string>()));
    EXPECT_EQ(AacChannelCountFromConfig(frames[0].first.fChannelConfiguration), probe["channels"].get<int>());
    EXPECT_EQ(AacSampleRateFromIndex(frames[0].first.fSamplingFrequencyIndex), f.rate);

    // Every payload behind a header built from the rate and channel count.
    Bytes reframed;
    // One built header serves every payload, since the writer takes the length from its size
    // argument.
    const AdtsHeader built(f.rate, f.channels, true);
    for (const auto& [header, payload] : frames) {
        uint8_t out[9];
        uint32_t size = sizeof out;
        ASSERT_TRUE(WriteAdtsHeader(built, out, size, static_cast<int32_t>(payload.size()), 1).Succeeded());
        reframed.insert(reframed.end(), out, out + size);
        reframed.insert(reframed.end(), payload.begin(), payload.end());
    }
    CTestTemporaryFolder folder("adts");
    const std::string copy = folder.Path("reframed.aac");
    CTestMediaTools::WriteFile(copy, reframed);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(copy, "aac"), "");
    const auto again = CTestMediaTools::Probe("-count_packets -show_streams", copy)["streams"][0];
    EXPECT_EQ(again["nb_read_packets"], probe["nb_read_packets"]);
    EXPECT_EQ(Frames(reframed).size(), frames.size());
}

// The test names come from rate and channel count alone, so a further fixture needs a pair not
// used yet: GoogleTest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(Fixtures, AdtsFixtureTest,
                         ::testing::Values(AdtsFixture{"aac_48k_stereo.aac", 48000, 2},
                                           AdtsFixture{"aac_44k1_mono.aac", 44100, 1}),
                         [](const auto& info) { return std::to_string(info.param.rate) + "_" + std::to_string(info.param.channels); });

}  // namespace
