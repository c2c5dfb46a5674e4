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
#include <mutex>
#include <vector>

namespace {

struct Delivered {
    bool video;
    int64_t timestamp;
    int64_t duration;
    std::vector<uint8_t> bytes;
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
                        buffer->GetDuration().GetMicroseconds(), {}};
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
    for (size_t n = 0; n < frames.size(); ++n) {
        EXPECT_EQ(frames[n].timestamp, kStart + 200000 + static_cast<int64_t>(n) * 16667) << n;
        EXPECT_EQ(frames[n].duration, 16667);
        EXPECT_EQ(frames[n].bytes, generator.GetPictures()[5 + n]) << n;
    }
}

TEST_F(ReaderClientTest, ALateFrameKeepsItsSlotAndTheNextSkipsOne)
{
    Start(64, 16, 60.0, 48000);
    SorrelStreamGenerator generator(SmallFormat());
    // Frame 5 completes at the start time and sets the anchor.
    generator.AppendFrames(6);
    generator.AppendBlankingHeader();
    Feed(generator.GetStream(), 256);

    // Frame 6 completes 40 ms after its slot (more than two frame times).
    KTAVTimestampTesting::AdvanceManualClock(16667 + 40000);
    FeedNextFrame(generator);
    FeedNextFrame(generator);

    const std::vector<Delivered> frames = Take(true);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].timestamp, kStart + 200000);
    EXPECT_EQ(frames[1].timestamp, kStart + 200000 + 16667);
    EXPECT_EQ(frames[2].timestamp, kStart + 200000 + 3 * 16667);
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

TEST_F(ReaderClientTest, AReadIsParsedInPiecesOfAtMost0x8000Bytes)
{
    Start(64, 16, 60.0, 48000);
    // Every call without a frame adds 10 to the missing-frame timer.
    const std::vector<uint8_t> filler(100000, 0x01);
    Feed(filler, filler.size());
    EXPECT_EQ(context.videoParse.missingFrameTimer, 40);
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

TEST_P(ReaderClientAudioTest, BlocksAreFloatSamplesStampedAtTheInputRate)
{
    const int32_t rate = GetParam();
    context.audioSampleRate = rate;
    Start(64, 16, 60.0, rate);
    SorrelStreamGenerator::Format format = SmallFormat();
    format.audio = true;
    format.audioRate = rate;
    SorrelStreamGenerator generator(format);
    generator.AppendFrames(30);
    Feed(generator.GetStream(), 512);

    const std::vector<Delivered> blocks = Take(false);
    ASSERT_GE(blocks.size(), 3u);
    const std::vector<int16_t>& samples = generator.GetSamples();
    const int64_t duration = 1024LL * 1000000 / rate;
    for (size_t b = 0; b < blocks.size(); ++b) {
        EXPECT_EQ(blocks[b].duration, duration);
        EXPECT_EQ(blocks[b].timestamp, kStart + 200000 + static_cast<int64_t>(b) * 1024 * 1000000 / rate);
        ASSERT_EQ(blocks[b].bytes.size(), 8192u);
        const float* f = reinterpret_cast<const float*>(blocks[b].bytes.data());
        for (size_t i = 0; i < 2048; ++i)
            ASSERT_EQ(f[i], static_cast<float>(samples[b * 2048 + i]) / 32767.0f) << b << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ReaderClientAudioTest, ::testing::Values(48000, 44100));

TEST_F(ReaderClientTest, ADriftEstimateResamplesByNearestSample)
{
    struct Case {
        int32_t estimate;
        size_t outputFrames;
    };
    // 48000 / 47900 x 1024 = 1026.1; an estimate below half the rate is
    // not believed: plain conversion.
    for (const Case c : {Case{47900, 1026}, Case{48100, 1022}, Case{23999, 1024}}) {
        SCOPED_TRACE(c.estimate);
        delivered.clear();
        Start(64, 16, 60.0, 48000);
        KTAVSorrelRTReaderClientTesting::SetEstimatedAudioRate(*client, c.estimate);
        std::vector<int16_t> samples;
        std::vector<uint8_t> stream;
        for (int p = 0; p < 5; ++p) {
            stream.insert(stream.end(), {0xFF, 0x00, 0xFF, 255});
            for (int i = 0; i < 510; ++i) {
                const int16_t s = SorrelStreamGenerator::SafeSample(static_cast<uint32_t>(p * 1000 + i + 1));
                samples.push_back(s);
                stream.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
                stream.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
            }
        }
        context.audioParse.blockFill = 0;
        context.audioParse.stagedBytes = 0;
        Feed(stream, 512);
        const std::vector<Delivered> blocks = Take(false);
        ASSERT_GE(blocks.size(), 1u);
        ASSERT_EQ(blocks[0].bytes.size(), c.outputFrames * 8);
        const float* f = reinterpret_cast<const float*>(blocks[0].bytes.data());
        const double step = c.estimate < 24000 ? 1.0 : c.estimate / 48000.0;
        for (size_t i = 0; i < c.outputFrames; ++i) {
            const size_t source = static_cast<size_t>(std::floor(static_cast<double>(i) * step));
            ASSERT_EQ(f[2 * i], static_cast<float>(samples[2 * source]) / 32767.0f) << i;
            ASSERT_EQ(f[2 * i + 1], static_cast<float>(samples[2 * source + 1]) / 32767.0f) << i;
        }
        client.reset();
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
        blocks += result.audio.completed;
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
