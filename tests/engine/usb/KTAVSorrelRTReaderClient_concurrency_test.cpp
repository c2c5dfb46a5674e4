#include "engine/usb/KTAVSorrelRTReaderClient.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/core/testing/KTAVTimestampTesting.h"
#include "engine/manager/KTAVManager.h"
#include "engine/usb/KX200_Parser.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/testing/KTAVSorrelRTReaderClientTesting.h"
#include "tests/support/SorrelNullTransport.h"
#include "tests/support/SorrelStreamGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

namespace {

struct Delivered {
    bool video;
    int64_t timestamp;
    int64_t duration;
    std::vector<uint8_t> bytes;
    int64_t arrival = 0;
};

constexpr int64_t kStart = 5'000'000;

// A reader client over a fresh chip context, on a manual engine clock, with
// RAM buffers from the pools and a deliverer that records copies.
class ReaderClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        KTAVTimestampTesting::SetManualClock(kStart);
        KX200_ResetParseState(context);
    }
    void TearDown() override
    {
        client.reset();
        KTAVTimestampTesting::UseRealClock();
    }

    void Start(int32_t width, int32_t height, double rate, int32_t audioRate)
    {
        client = std::make_unique<KTAVSorrelRTReaderClient>(&context, 0x8000 * 160);
        KTAVUSBDeviceInterface::SignalInfo signal;
        signal.mPresent = true;
        signal.mWidth = width;
        signal.mHeight = height;
        signal.mFrameRate = rate;
        signal.mInterlacedMode = 0;
        client->SetFormat(signal, audioRate);
        const KTAVVideoFormat format(KTAVVideoFormat::MakeSize(width, height), KTAVMakeFourCC("YUY2"), 709, rate);
        client->mVideoBufferProvider = [format] { return KTAVVideoBuffer::GetVideoBuffer_RAM("test", format, 0, false); };
        const KTAVAudioFormat audioFormat(static_cast<uint32_t>(audioRate), 2, KTAVAudioSampleTypeFloat, 0);
        client->mAudioBufferProvider = [audioFormat](int64_t bytes) {
            return KTAVAudioBuffer::GetAudioBuffer("test", bytes, audioFormat, nullptr, 0);
        };
        client->mDeliverer = [this](const KTAVMediaBufferPtr& buffer) {
            std::shared_ptr<KTAVBufferRAM> ram;
            KTAVMediaBufferReadLock lock(buffer, &ram);
            Delivered d{buffer->GetMediaType() == KTAVMediaTypeVideo, buffer->GetTimestamp().GetMicroseconds(),
                        buffer->GetDuration().GetMicroseconds(), {}, KTAVTimestamp::Now().GetMicroseconds()};
            if (ram)
                d.bytes.assign(ram->GetData(), ram->GetData() + ram->GetSize());
            std::lock_guard<std::mutex> guard(mutex);
            delivered.push_back(std::move(d));
        };
    }

    void Feed(const uint8_t* data, size_t length, size_t chunk)
    {
        for (size_t at = 0; at < length; at += chunk) {
            std::vector<uint8_t> span(data + at, data + at + std::min(chunk, length - at));
            int32_t carry = -1;
            EXPECT_EQ(client->AddReadData(span.data(), static_cast<int32_t>(span.size()), &carry), 0);
            EXPECT_EQ(carry, 0);
        }
        KTAVSorrelRTReaderClientTesting::DrainParserQueue(*client);
    }
    void Feed(const std::vector<uint8_t>& data, size_t chunk) { Feed(data.data(), data.size(), chunk); }
    // Adds one frame and a blanking header to the stream and feeds just those.
    void FeedNextFrame(SorrelStreamGenerator& generator)
    {
        const size_t before = generator.GetStream().size();
        generator.AppendFrame();
        generator.AppendBlankingHeader();
        const std::vector<uint8_t>& stream = generator.GetStream();
        Feed(stream.data() + before, stream.size() - before, 256);
    }

    std::vector<Delivered> Take(bool video)
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<Delivered> out;
        for (const Delivered& d : delivered)
            if (d.video == video)
                out.push_back(d);
        return out;
    }

    KX200_ChipContext context{std::make_shared<SorrelNullTransport>()};
    std::unique_ptr<KTAVSorrelRTReaderClient> client;
    std::mutex mutex;
    std::vector<Delivered> delivered;
};

SorrelStreamGenerator::Format SmallFormat()
{
    SorrelStreamGenerator::Format format;
    format.width = 64;
    format.height = 16;
    format.blankingLines = 8;
    format.audio = false;
    return format;
}

TEST_F(ReaderClientTest, FramesAreStampedFromTheAnchorInFrameSteps)
{
    Start(64, 16, 60.0, 48000);
    SorrelStreamGenerator generator(SmallFormat());
    generator.AppendFrames(15);
    generator.AppendBlankingHeader();
    Feed(generator.GetStream(), 256);

    const std::vector<Delivered> frames = Take(true);
    ASSERT_EQ(frames.size(), 10u);
    // Whole frame times from the anchor, each rounded on its own: 16,667,
    // 33,333, 50,000 and so on, never drifting from the frame count.
    for (size_t n = 0; n < frames.size(); ++n) {
        EXPECT_EQ(frames[n].timestamp, kStart + 200000 + std::llround(static_cast<double>(n) * 1e6 / 60.0)) << n;
        EXPECT_EQ(frames[n].duration, 16667);
        EXPECT_EQ(frames[n].bytes, generator.GetPictures()[5 + n]) << n;
    }
}

TEST_F(ReaderClientTest, ALateFrameKeepsItsPlaceOnTheStreamsTimeLine)
{
    Start(64, 16, 60.0, 48000);
    SorrelStreamGenerator generator(SmallFormat());
    // Frame 5 completes at the start time and sets the anchor.
    generator.AppendFrames(6);
    generator.AppendBlankingHeader();
    Feed(generator.GetStream(), 256);

    // Frame 6 completes 40 ms after its time (a busy host); the stream says
    // where it lies, so neither it nor the next moves.
    KTAVTimestampTesting::AdvanceManualClock(16667 + 40000);
    FeedNextFrame(generator);
    FeedNextFrame(generator);

    const std::vector<Delivered> frames = Take(true);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].timestamp, kStart + 200000);
    EXPECT_EQ(frames[1].timestamp, kStart + 200000 + 16667);
    EXPECT_EQ(frames[2].timestamp, kStart + 200000 + 33333);
}

TEST_F(ReaderClientTest, APauseOfASecondRestartsTheTiming)
{
    Start(64, 16, 60.0, 48000);
    SorrelStreamGenerator generator(SmallFormat());
    generator.AppendFrames(7);
    generator.AppendBlankingHeader();
    Feed(generator.GetStream(), 256);
    KTAVTimestampTesting::AdvanceManualClock(1'000'000);
    FeedNextFrame(generator);

    const std::vector<Delivered> frames = Take(true);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].timestamp, kStart + 200000 + 16667);
    EXPECT_EQ(frames[2].timestamp, kStart + 1'000'000 + 200000);
}

TEST_F(ReaderClientTest, ARestartOnTheBacklogOfAStallMovesBackOntoTheArrivals)
{
    // A stall of a second, after which the reads that waited it out come
    // in together (four pictures' worth past the one that restarts the
    // time line), then the stream goes on at its pace.
    Start(64, 16, 60.0, 48000);
    SorrelStreamGenerator::Format format = SmallFormat();
    format.audio = true;
    SorrelStreamGenerator generator(format);
    generator.AppendFrames(6);
    generator.AppendBlankingHeader();
    Feed(generator.GetStream(), 256);
    // A frame's first blanking line completes the one before it.
    const auto feedFrame = [&] {
        const size_t before = generator.GetStream().size();
        generator.AppendFrame();
        Feed(generator.GetStream().data() + before, generator.GetStream().size() - before, 256);
    };
    const auto atPace = [&](int count) {
        for (int n = 0; n < count; ++n) {
            KTAVTimestampTesting::AdvanceManualClock(16667);
            feedFrame();
        }
    };
    atPace(30);
    const size_t picturesBefore = Take(true).size();
    const size_t soundBefore = Take(false).size();
    KTAVTimestampTesting::AdvanceManualClock(1'000'000);
    for (int n = 0; n < 5; ++n)
        feedFrame();
    atPace(60);

    const std::vector<Delivered> pictures = Take(true);
    const std::vector<Delivered> sound = Take(false);
    ASSERT_GT(soundBefore, 10u);
    ASSERT_GT(sound.size(), soundBefore + 10);
    // The five pictures the backlog put the line behind by are left out
    // once (the one waiting at the stall and four more came together), and
    // no stamp of either medium goes back or overlaps the one before.
    EXPECT_EQ(pictures.size(), picturesBefore + 5 + 60 - 5);
    for (size_t i = 1; i < pictures.size(); ++i)
        EXPECT_GE(pictures[i].timestamp - pictures[i - 1].timestamp, 16666) << i;
    for (size_t i = 1; i < sound.size(); ++i)
        EXPECT_GE(sound[i].timestamp, sound[i - 1].timestamp + sound[i - 1].duration) << i;
    // In the end every picture and every block waits as long past its
    // arrival as before the stall (within the sound's place in the pieces
    // the restart anchored on), not the pictures more that the backlog's
    // first arrival put on the new line.
    const auto waits = [](const std::vector<Delivered>& media, size_t from, size_t to) {
        std::vector<int64_t> out;
        for (size_t i = from; i < to; ++i)
            out.push_back(media[i].timestamp - media[i].arrival);
        return std::pair{*std::min_element(out.begin(), out.end()), *std::max_element(out.begin(), out.end())};
    };
    constexpr int64_t kWithin = 2000;
    const auto [pictureLeast, pictureMost] = waits(pictures, 0, picturesBefore);
    const auto [pictureLeastAfter, pictureMostAfter] = waits(pictures, pictures.size() - 20, pictures.size());
    EXPECT_GE(pictureLeastAfter, pictureLeast - kWithin);
    EXPECT_LE(pictureMostAfter, pictureMost + kWithin);
    const auto [soundLeast, soundMost] = waits(sound, 0, soundBefore);
    const auto [soundLeastAfter, soundMostAfter] = waits(sound, sound.size() - 20, sound.size());
    EXPECT_GE(soundLeastAfter, soundLeast - kWithin);
    EXPECT_LE(soundMostAfter, soundMost + kWithin);
}

TEST_F(ReaderClientTest, AReadIsParsedInPiecesOfAtMost0x8000Bytes)
{
    Start(64, 16, 60.0, 48000);
    // Every call without a frame adds 10 to the missing-frame timer.
    const std::vector<uint8_t> filler(100000, 0x01);
    Feed(filler, filler.size());
    EXPECT_EQ(context.videoParse.missingFrameTimer, 40);
}

TEST_F(ReaderClientTest, ReadsOfChangingSizesParseAsTheStreamIs)
{
    // Each read is parsed before the next comes, so the next one's copy
    // reuses the storage of one before it, larger or smaller than itself
    // (all less than a picture, as a piece of the device's reads is).
    Start(64, 16, 60.0, 48000);
    SorrelStreamGenerator generator(SmallFormat());
    generator.AppendFrames(15);
    generator.AppendBlankingHeader();
    const std::vector<uint8_t>& stream = generator.GetStream();
    const size_t sizes[] = {1024, 300, 700, 76, 512};
    size_t at = 0;
    for (size_t n = 0; at < stream.size(); ++n) {
        const size_t length = std::min(sizes[n % std::size(sizes)], stream.size() - at);
        Feed(stream.data() + at, length, length);
        at += length;
    }

    const std::vector<Delivered> frames = Take(true);
    ASSERT_EQ(frames.size(), 10u);
    for (size_t n = 0; n < frames.size(); ++n)
        EXPECT_EQ(frames[n].bytes, generator.GetPictures()[5 + n]) << n;
}

TEST_F(ReaderClientTest, WithoutASignalReadsAreReleasedUnparsed)
{
    Start(64, 16, 60.0, 48000);
    KTAVUSBDeviceInterface::SignalInfo none;
    client->SetFormat(none, 48000);
    const std::vector<uint8_t> filler(4096, 0x01);
    Feed(filler, 1024);
    EXPECT_EQ(context.videoParse.missingFrameTimer, 0);
}

TEST_F(ReaderClientTest, ASubstituteForAnUnwrittenBufferIsBlack)
{
    Start(64, 16, 60.0, 48000);
    const std::vector<uint8_t> word(4, 0x01);
    for (int i = 0; i < 1025; ++i) {
        int32_t carry = 0;
        std::vector<uint8_t> span = word;
        client->AddReadData(span.data(), 4, &carry);
    }
    KTAVSorrelRTReaderClientTesting::DrainParserQueue(*client);
    const std::vector<Delivered> frames = Take(true);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].bytes.size(), 64u * 16 * 2);
    for (size_t i = 0; i < frames[0].bytes.size(); ++i)
        ASSERT_EQ(frames[0].bytes[i], (i % 2 == 0) ? 0x10 : 0x80) << i;
}

class ReaderClientAudioTest : public ReaderClientTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ReaderClientAudioTest, BlocksAreFloatSamplesStampedAtTheInputRateOnThePicturesTimeLine)
{
    const int32_t rate = GetParam();
    context.audioSampleRate = rate;
    Start(64, 16, 60.0, rate);
    SorrelStreamGenerator::Format format = SmallFormat();
    format.audio = true;
    format.audioRate = rate;
    SorrelStreamGenerator generator(format);
    generator.AppendFrames(30);
    Feed(generator.GetStream(), 64);

    const std::vector<Delivered> blocks = Take(false);
    ASSERT_GE(blocks.size(), 3u);
    const std::vector<int16_t>& samples = generator.GetSamples();
    const int64_t duration = 1024LL * 1000000 / rate;
    // The blocks before the pictures' time line starts are left out; the
    // first delivered one is found by its samples.
    const float* first = reinterpret_cast<const float*>(blocks[0].bytes.data());
    size_t firstBlock = 0;
    while (firstBlock * 2048 < samples.size() && static_cast<float>(samples[firstBlock * 2048]) / 32767.0f != first[0])
        ++firstBlock;
    ASSERT_LT(firstBlock * 2048, samples.size());
    // The first picture out is frame 5, stamped at the time it came in: the
    // stream time of its end (6/60 s) is the start time. A block's first
    // sample gets the stamp of a frame starting at its stream time. The
    // generator sends no sound in blanking lines, so a place in the stream
    // tells its time to within a third of a frame.
    const double seconds = static_cast<double>(firstBlock) * 1024.0 / rate;
    const double onTheTimeLine = kStart + 200000 + (seconds - 5.0 / 60.0) * 1e6;
    EXPECT_NEAR(static_cast<double>(blocks[0].timestamp), onTheTimeLine, 1e6 / 60.0 / 3.0);
    for (size_t b = 0; b < blocks.size(); ++b) {
        EXPECT_EQ(blocks[b].duration, duration);
        // On the time line to the microsecond it is rounded to, never drifting.
        EXPECT_NEAR(blocks[b].timestamp, blocks[0].timestamp + static_cast<int64_t>(b) * 1024 * 1000000 / rate, 1);
        ASSERT_EQ(blocks[b].bytes.size(), 8192u);
        const float* f = reinterpret_cast<const float*>(blocks[b].bytes.data());
        for (size_t i = 0; i < 2048; ++i)
            ASSERT_EQ(f[i], static_cast<float>(samples[(firstBlock + b) * 2048 + i]) / 32767.0f) << b << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ReaderClientAudioTest, ::testing::Values(48000, 44100));

TEST_F(ReaderClientTest, LateBlocksKeepTheDevicesSamples)
{
    // Blocks that come in late, as on a busy host, go on with the device's
    // samples as they are: no resampling changes their pitch. Without
    // pictures the first blocks wait for a time line that never comes, then
    // the sound starts its own.
    Start(64, 16, 60.0, 48000);
    constexpr int kBlocks = KTAVSorrelRTReaderClient::kMaxBlocksBeforePictures + 6;
    std::vector<int16_t> samples;
    for (int block = 0; block < kBlocks; ++block) {
        std::vector<uint8_t> stream;
        for (int p = 0; p < 8; ++p) {
            stream.insert(stream.end(), {0xFF, 0x00, 0xFF, 128});
            for (int i = 0; i < 256; ++i) {
                const int16_t s = SorrelStreamGenerator::SafeSample(static_cast<uint32_t>(samples.size() + 1));
                samples.push_back(s);
                stream.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
                stream.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
            }
        }
        Feed(stream, 512);
        // 30 ms on for 21.3 ms of sound: from the sixth block on they are late.
        KTAVTimestampTesting::AdvanceManualClock(30000);
    }
    const std::vector<Delivered> blocks = Take(false);
    ASSERT_EQ(blocks.size(), 6u);
    for (size_t b = 0; b < blocks.size(); ++b) {
        ASSERT_EQ(blocks[b].bytes.size(), 1024u * 8) << b;
        const size_t first = (KTAVSorrelRTReaderClient::kMaxBlocksBeforePictures + b) * 2048;
        const float* f = reinterpret_cast<const float*>(blocks[b].bytes.data());
        for (size_t i = 0; i < 2048; ++i)
            ASSERT_EQ(f[i], static_cast<float>(samples[first + i]) / 32767.0f) << b << " " << i;
    }
}

TEST_F(ReaderClientTest, APieceThatCompletesAFrameAndABlockDeliversBoth)
{
    SorrelStreamGenerator::Format format = SmallFormat();
    format.audio = true;
    SorrelStreamGenerator generator(format);
    generator.AppendFrames(40);
    generator.AppendBlankingHeader();
    const std::vector<uint8_t>& stream = generator.GetStream();
    const size_t chunk = 1024;

    // The same pieces through a parser of its own: some complete both.
    KX200_ChipContext probe(std::make_shared<SorrelNullTransport>());
    KX200_ResetParseState(probe);
    SorrelRTDataParser parser(64, 16, 64);
    std::vector<uint8_t> frame(64 * 16 * 2);
    std::vector<int16_t> block(2048);
    SorrelRTParseResult result;
    int both = 0;
    int frames = 0;
    int blocks = 0;
    for (size_t at = 0; at < stream.size(); at += chunk) {
        parser.SetVideoBuffer(frame.data(), static_cast<int32_t>(frame.size()));
        parser.SetAudioBuffer(block.data(), 4096);
        parser.Parse(&probe, stream.data() + at, std::min(chunk, stream.size() - at), result);
        const bool good = result.video.completed && !result.video.damaged;
        both += good && result.audio.completed;
        frames += good;
        // Blocks go out once the first picture has set the time line.
        blocks += result.audio.completed && frames >= 1;
        result.ClearVideo();
        result.ClearAudio();
    }
    ASSERT_GT(both, 0);

    Start(64, 16, 60.0, 48000);
    Feed(stream, chunk);
    EXPECT_EQ(Take(true).size(), static_cast<size_t>(frames));
    EXPECT_EQ(Take(false).size(), static_cast<size_t>(blocks));
}

} // namespace
