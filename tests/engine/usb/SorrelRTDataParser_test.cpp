#include "engine/usb/SorrelRTDataParser.h"

#include "tests/support/SorrelNullTransport.h"
#include "tests/support/SorrelStreamGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

struct DeliveredFrame {
    uint64_t size;
    bool damaged;
    std::vector<uint8_t> bytes;
};

// Feeds a stream to a parser in pieces the way the reader client does and
// records what each call completed.
class ParserRig {
public:
    ParserRig(int32_t width, int32_t height)
        : context(std::make_shared<SorrelNullTransport>())
        , parser(width, height, width)
        , frame(static_cast<size_t>(width) * height * 2, 0)
        , block(2048, 0)
    {
        KX200_ResetParseState(context);
    }

    void Feed(const std::vector<uint8_t>& stream, size_t piece)
    {
        for (size_t at = 0; at < stream.size(); at += piece)
            Call(stream.data() + at, std::min(piece, stream.size() - at));
    }

    void Call(const uint8_t* data, size_t length)
    {
        parser.SetVideoBuffer(frame.data(), static_cast<int32_t>(frame.size()));
        parser.SetAudioBuffer(block.data(), static_cast<int32_t>(block.size() * 2));
        ++calls;
        parser.Parse(&context, data, length, result);
        if (result.video.completed) {
            frames.push_back({result.video.size, result.video.damaged, frame});
            if (!result.video.damaged)
                std::fill(frame.begin(), frame.end(), 0);
            firstFrameCall = firstFrameCall ? firstFrameCall : calls;
        }
        if (result.audio.completed) {
            EXPECT_EQ(result.audio.size, 4096u);
            samples.insert(samples.end(), block.begin(), block.end());
        }
        result.ClearVideo();
        result.ClearAudio();
    }

    KX200_ChipContext context;
    SorrelRTDataParser parser;
    SorrelRTParseResult result;
    std::vector<uint8_t> frame;
    std::vector<int16_t> block;
    std::vector<DeliveredFrame> frames;
    std::vector<int16_t> samples;
    int calls = 0;
    int firstFrameCall = 0;
};

// The format of a progressive stream of that size without audio.
SorrelStreamGenerator::Format SilentFormat(int32_t width, int32_t height)
{
    SorrelStreamGenerator::Format format;
    format.width = width;
    format.height = height;
    format.audio = false;
    return format;
}

// An interlaced stream of 8 x 8 silent frames, ended by a blanking header.
SorrelStreamGenerator InterlacedGenerator(int frames)
{
    SorrelStreamGenerator::Format format = SilentFormat(8, 8);
    format.interlaced = true;
    SorrelStreamGenerator generator(format);
    generator.AppendFrames(frames);
    generator.AppendBlankingHeader();
    return generator;
}

// Index of the generator's picture a delivered frame equals, or -1.
int FindPicture(const SorrelStreamGenerator& generator, const std::vector<uint8_t>& bytes)
{
    const auto& pictures = generator.GetPictures();
    for (size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i] == bytes)
            return static_cast<int>(i);
    return -1;
}

struct ReassemblyCase {
    const char* name;
    int32_t width;
    int32_t height;
    bool interlaced;
    int32_t padWords;
    size_t piece;
    int frames;
    int firstGood;
    int32_t blankingLines;
    bool audio;
};

class SorrelRTDataParserReassembly : public ::testing::TestWithParam<ReassemblyCase> {};

TEST_P(SorrelRTDataParserReassembly, RebuildsEveryPictureOnceTheFieldOrderIsKnown)
{
    const ReassemblyCase& c = GetParam();
    SorrelStreamGenerator::Format format;
    format.width = c.width;
    format.height = c.height;
    format.interlaced = c.interlaced;
    format.padWords = c.padWords;
    format.blankingLines = c.blankingLines;
    format.audio = c.audio;
    SorrelStreamGenerator generator(format);
    generator.AppendFrames(c.frames);
    generator.AppendBlankingHeader();

    ParserRig rig(c.width, c.height);
    rig.Feed(generator.GetStream(), c.piece);

    // After a reset the field order is unknown until the history is regular:
    // six fields for progressive input, eight for interlaced.
    std::vector<int> good;
    for (const DeliveredFrame& f : rig.frames) {
        if (f.damaged)
            continue;
        EXPECT_EQ(f.size, static_cast<uint64_t>(generator.GetFrameBytes()));
        good.push_back(FindPicture(generator, f.bytes));
    }
    std::vector<int> expected;
    for (int i = c.firstGood; i < c.frames; ++i)
        expected.push_back(i);
    ASSERT_GE(good.size(), expected.size());
    // An interlaced run may first complete a frame whose first field was
    // not yet placed; the ones after it are whole.
    std::vector<int> tail(good.end() - static_cast<long>(expected.size()), good.end());
    EXPECT_EQ(tail, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SorrelRTDataParserReassembly,
    // The vertical blanking is longer than a piece, as on the device: a call
    // never reaches the next frame's lines after completing one.
    ::testing::Values(ReassemblyCase{"p1080", 1920, 1080, false, 0, 0x8000, 8, 5, 45, true},
                      ReassemblyCase{"i1080", 1920, 1080, true, 0, 0x8000, 7, 4, 22, true},
                      ReassemblyCase{"longPackets", 64, 16, false, 3, 256, 8, 5, 8, true},
                      ReassemblyCase{"unalignedPieces", 64, 16, false, 0, 132, 8, 5, 8, true},
                      ReassemblyCase{"tinyPieces", 32, 8, true, 1, 12, 7, 4, 4, false},
                      // Lines long enough to be streamed, at every 4-byte alignment
                      // in the frame (500 bytes), split by odd pieces.
                      ReassemblyCase{"streamedOddLines", 250, 12, false, 1, 1231, 8, 5, 8, true},
                      ReassemblyCase{"streamedInterlacedOddLines", 250, 12, true, 0, 1231, 7, 4, 6, true}),
    [](const ::testing::TestParamInfo<ReassemblyCase>& info) { return info.param.name; });

TEST(SorrelRTDataParserTest, InterlacedFieldsAreWovenRowByRow)
{
    const SorrelStreamGenerator generator = InterlacedGenerator(6);
    ParserRig rig(8, 8);
    rig.Feed(generator.GetStream(), 20);

    ASSERT_FALSE(rig.frames.empty());
    const std::vector<uint8_t>& last = rig.frames.back().bytes;
    // Rows 0, 2, 4, 6 come from the first field, 1, 3, 5, 7 from the second.
    const std::vector<uint8_t>& picture = generator.GetPictures().back();
    EXPECT_EQ(last, picture);
    const auto& stream = generator.GetStream();
    const auto row1 = std::search(stream.begin(), stream.end(), picture.begin() + 16, picture.begin() + 32);
    const auto row2 = std::search(stream.begin(), stream.end(), picture.begin() + 32, picture.begin() + 48);
    EXPECT_LT(row2, row1) << "row 2 is sent in the first field, before row 1";
}

TEST(SorrelRTDataParserTest, RepeatedShortFramesCountAsGoodFromTheFifth)
{
    const SorrelStreamGenerator::Format format = SilentFormat(32, 16);
    SorrelStreamGenerator generator(format);
    generator.AppendFrames(6);
    SorrelStreamGenerator::Damage shortFrame;
    shortFrame.lines = 10;
    for (int i = 0; i < 5; ++i)
        generator.AppendFrame(shortFrame);
    generator.AppendBlankingHeader();

    // Pieces of about one packet, so no call completes two frames.
    ParserRig rig(32, 16);
    rig.Feed(generator.GetStream(), 64);
    ASSERT_GE(rig.frames.size(), 6u);
    std::vector<bool> damaged;
    for (size_t i = rig.frames.size() - 6; i < rig.frames.size(); ++i)
        damaged.push_back(rig.frames[i].damaged);
    EXPECT_EQ(damaged, (std::vector<bool>{false, true, true, true, true, false}));
    EXPECT_EQ(rig.frames.back().size, 10u * 64);
}

TEST(SorrelRTDataParserTest, LostSynchronisationDamagesTheFrameAndTheNextIsWhole)
{
    const SorrelStreamGenerator::Format format = SilentFormat(32, 16);
    SorrelStreamGenerator generator(format);
    generator.AppendFrames(6);
    SorrelStreamGenerator::Damage loss;
    loss.syncLossAtLine = 5;
    generator.AppendFrame(loss);
    generator.AppendFrame();
    generator.AppendBlankingHeader();

    ParserRig rig(32, 16);
    rig.Feed(generator.GetStream(), 64);
    ASSERT_GE(rig.frames.size(), 3u);
    const size_t n = rig.frames.size();
    EXPECT_TRUE(rig.frames[n - 2].damaged);
    EXPECT_LT(rig.frames[n - 2].size, static_cast<uint64_t>(generator.GetFrameBytes()));
    EXPECT_FALSE(rig.frames[n - 1].damaged);
    EXPECT_EQ(FindPicture(generator, rig.frames[n - 1].bytes), 7);
}

TEST(SorrelRTDataParserTest, NoVideoReportsSubstitutesByCallCount)
{
    ParserRig rig(32, 16);
    for (int i = 0; i < 1024; ++i)
        rig.Call(nullptr, 0);
    EXPECT_TRUE(rig.frames.empty());
    rig.Call(nullptr, 0);
    ASSERT_EQ(rig.frames.size(), 1u);
    EXPECT_EQ(rig.frames[0].size, 0xFFFFFFFCu);
    EXPECT_FALSE(rig.frames[0].damaged);

    // From 2260 the timer reaches 8000 after 574 calls, then every 799.
    for (int i = 0; i < 573; ++i)
        rig.Call(nullptr, 0);
    EXPECT_EQ(rig.frames.size(), 1u);
    rig.Call(nullptr, 0);
    EXPECT_EQ(rig.frames.size(), 2u);
    for (int i = 0; i < 799; ++i)
        rig.Call(nullptr, 0);
    EXPECT_EQ(rig.frames.size(), 3u);
    EXPECT_EQ(rig.context.videoParse.frameCounter, 3);
}

// Audio packets of 255 stereo frames (256 words with the header).
std::vector<uint8_t> AudioPackets(int count, std::vector<int16_t>& samples)
{
    std::vector<uint8_t> stream;
    for (int p = 0; p < count; ++p) {
        stream.insert(stream.end(), {0xFF, 0x00, 0xFF, 255});
        for (int i = 0; i < 510; ++i) {
            int16_t s = SorrelStreamGenerator::SafeSample(static_cast<uint32_t>(p * 1000 + i));
            samples.push_back(s);
            stream.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
            stream.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        }
    }
    return stream;
}

TEST(SorrelRTDataParserTest, AudioBlocksCarryTheSamplesAfterTheDiscardedWords)
{
    std::vector<int16_t> sent;
    const std::vector<uint8_t> stream = AudioPackets(40, sent);
    ParserRig rig(32, 16);
    KX200_PrepareAudioCapture(rig.context);
    rig.Feed(stream, 512);

    // 4096 words, header words counted: the first 16 packets go.
    const size_t discarded = 16 * 255 * 2;
    ASSERT_EQ(rig.samples.size(), 2048u * 5);
    EXPECT_TRUE(std::equal(rig.samples.begin(), rig.samples.end(), sent.begin() + discarded));
}

TEST(SorrelRTDataParserTest, OtherInputRatesStillDeliverTheSamplesThatArrived)
{
    SorrelStreamGenerator::Format format;
    format.width = 32;
    format.height = 16;
    format.audioRate = 44100;
    SorrelStreamGenerator generator(format);
    generator.AppendFrames(20);

    ParserRig rig(32, 16);
    rig.context.audioSampleRate = 44100;
    rig.Feed(generator.GetStream(), 512);
    ASSERT_GE(rig.samples.size(), 2048u * 2);
    EXPECT_TRUE(std::equal(rig.samples.begin(), rig.samples.end(), generator.GetSamples().begin()));
}

TEST(SorrelRTDataParserTest, MissingAudioIsFilledWithSilence)
{
    ParserRig rig(32, 16);
    // 16 calls without audio push the deficit to 16 x 48000; the 17th opens
    // the gap and inserts 102 silent frames.
    for (int i = 0; i < 16; ++i)
        rig.Call(nullptr, 0);
    EXPECT_EQ(rig.context.audioParse.gap, 0);
    rig.Call(nullptr, 0);
    EXPECT_EQ(rig.context.audioParse.gap, 1);
    EXPECT_EQ(rig.context.audioParse.blockFill, 102 * 4);
    EXPECT_EQ(rig.context.audioParse.deficit, 816000 % 8000);
}

TEST(SorrelRTDataParserTest, AudioPacketsSplitAcrossPiecesAndEmptyPacketsMoveNothing)
{
    std::vector<int16_t> samples;
    std::vector<uint8_t> stream = {0xFF, 0x00, 0xFF, 0x00};
    const std::vector<uint8_t> packets = AudioPackets(20, samples);
    stream.insert(stream.end(), packets.begin(), packets.end());
    ParserRig rig(32, 16);
    // Pieces that end inside packets and inside sample words.
    rig.Feed(stream, 333);
    ASSERT_EQ(rig.samples.size(), 2048u * 4);
    EXPECT_TRUE(std::equal(rig.samples.begin(), rig.samples.end(), samples.begin()));
}

TEST(SorrelRTDataParserTest, ThePrevailingAudioPatternRaisesAFormatChangeOnce)
{
    ParserRig rig(32, 16);
    rig.context.videoParse.audioPatternCounter = 350000;
    rig.Call(nullptr, 0);
    EXPECT_EQ(rig.context.receiver->formatChangeState, 1);
    rig.context.receiver->formatChangeState = 2;
    rig.Call(nullptr, 0);
    EXPECT_EQ(rig.context.receiver->formatChangeState, 2);
}

TEST(SorrelRTDataParserTest, AudioPatternCountsVideoThenTwoAudioPackets)
{
    // Video, a large audio packet, a small one: the counter rises. Video then
    // a small packet alone: it falls.
    const std::vector<uint8_t> rising = {0xFF, 0x00, 0x00, 0x20, 0xFF, 0x00, 0xFF, 0x04, 1, 1, 1, 1, 1, 1, 1, 1,
                                         1,    1,    1,    1,    1,    1,    1,    1,    0xFF, 0x00, 0xFF, 0x00};
    ParserRig rig(32, 16);
    rig.Call(rising.data(), rising.size());
    EXPECT_EQ(rig.context.videoParse.audioPatternCounter, 1);
    const std::vector<uint8_t> falling = {0xFF, 0x00, 0x00, 0x20, 0xFF, 0x00, 0xFF, 0x00};
    rig.Call(falling.data(), falling.size());
    EXPECT_EQ(rig.context.videoParse.audioPatternCounter, 0);
}

TEST(SorrelRTDataParserTest, PacketsShorterThanALineNeverReportMoreThanAFrame)
{
    // 60-byte lines against 64-byte rows, and twice the rows the frame has:
    // the skipped remainders would carry the write position past the frame.
    const SorrelStreamGenerator::Format format = SilentFormat(30, 16);
    SorrelStreamGenerator generator(format);
    generator.AppendFrames(8);
    generator.AppendBlankingHeader();

    ParserRig rig(32, 8);
    rig.Feed(generator.GetStream(), 64);
    ASSERT_GE(rig.frames.size(), 2u);
    for (const DeliveredFrame& frame : rig.frames) {
        EXPECT_EQ(frame.size, 32u * 8 * 2);
        EXPECT_FALSE(frame.damaged);
    }
}

TEST(SorrelRTDataParserTest, ABufferSmallerThanAFrameIsNotWrittenInto)
{
    SorrelStreamGenerator::Format format;
    format.width = 32;
    format.height = 16;
    SorrelStreamGenerator generator(format);
    generator.AppendFrames(7);
    generator.AppendBlankingHeader();

    KX200_ChipContext context(std::make_shared<SorrelNullTransport>());
    KX200_ResetParseState(context);
    SorrelRTDataParser parser(32, 16, 32);
    std::vector<uint8_t> small(100, 0xEE);
    parser.SetVideoBuffer(small.data(), static_cast<int32_t>(small.size()));
    SorrelRTParseResult result;
    const auto& stream = generator.GetStream();
    int completed = 0;
    for (size_t at = 0; at < stream.size(); at += 0x8000) {
        parser.Parse(&context, stream.data() + at, std::min<size_t>(0x8000, stream.size() - at), result);
        completed += result.video.completed;
        result.ClearVideo();
    }
    EXPECT_GT(completed, 0);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0xEE; }));
}

// Without a destination the first fields of an interlaced stream end
// before their first line, all at the same place: like any short field
// that repeats, the fifth of them in a row no longer marks the call damaged.
TEST(SorrelRTDataParserTest, FirstFieldsWithoutADestinationAreShortFieldsThatRepeat)
{
    const SorrelStreamGenerator generator = InterlacedGenerator(12);

    KX200_ChipContext context(std::make_shared<SorrelNullTransport>());
    KX200_ResetParseState(context);
    KX200_ParserHandle* handle = KX200_ParserCreate(&context, 8, 8, 4096);
    const auto& stream = generator.GetStream();
    int damagedFieldEnds = 0;
    int frames = 0;
    // Pieces of about one packet, so that no call ends two fields.
    for (size_t at = 0; at < stream.size(); at += 20) {
        KX200_ParseOutputs outputs;
        KX200_ParseStream(handle, stream.data() + at, std::min<size_t>(20, stream.size() - at), nullptr, nullptr,
                          outputs);
        frames += outputs.completed[0];
        if (!outputs.completed[0] && outputs.damaged[0])
            ++damagedFieldEnds;
    }
    KX200_ParserDestroy(handle);
    ASSERT_GE(frames, 6);
    EXPECT_EQ(damagedFieldEnds, 4);
}

} // namespace
