#include "engine/queues/KTAVRingBuffer.h"

#include "engine/buffers/KTAVBufferGPUConfig.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/queues/KTAVQueueStatistics.h"
#include "tests/engine/queues/QueueTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace queuetest;

constexpr int kPinRingSize = 4194304;
constexpr int64_t kBlockBytes = 7680;  // 20 ms of 48 kHz stereo float

std::vector<uint8_t> BytesOf(const KTAVAudioBufferPtr& buffer)
{
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVResult result = KTAVResult::Ok;
    KTAVMediaBufferReadLock lock(buffer, &storage, &result);
    if (!result.Succeeded() || !storage)
        return {};
    return std::vector<uint8_t>(storage->GetData(), storage->GetData() + storage->GetSize());
}

// A ring as a pin starts it, fed with 20 ms blocks of 48 kHz stereo float.
class RingBuffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRing.SetBufferSize(kPinRingSize);
        ASSERT_EQ(mRing.Start().GetCode(), KTAVResult::Ok);
    }

    // count blocks from startMs on, each filled with its index plus 1.
    void Write(int count, int64_t startMs = 0)
    {
        for (int i = 0; i < count; ++i) {
            const int64_t start = (startMs + 20 * i) * kMs;
            ASSERT_EQ(mRing.AddBuffer(MakeAudio(start, 20 * kMs, mFormat, kBlockBytes, uint8_t(i + 1))).GetCode(),
                      KTAVResult::Ok);
        }
    }

    KTAVAudioFormat mFormat = StereoFloat48k();
    KTAVRingBuffer mRing{"Capture-Out 1"};
};

TEST_F(RingBuffer, PullsExactBlocksStampedWithTheReadTime)
{
    Write(3, 1000);
    EXPECT_EQ(mRing.GetBufferSize(), 3 * kBlockBytes);
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 1000 * kMs);

    KTAVAudioBufferPtr block;
    ASSERT_EQ(mRing.PullAudioBuffer(KTAVTimestamp(-1), &block, 960).GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->GetDataSize(), kBlockBytes);
    EXPECT_EQ(block->GetTimestamp().GetMicroseconds(), 1000 * kMs);
    EXPECT_EQ(block->GetDuration().GetMicroseconds(), 20000);
    EXPECT_EQ(block->GetName(), "Capture-Out 1");
    EXPECT_EQ(BytesOf(block), std::vector<uint8_t>(kBlockBytes, 1));
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 1020 * kMs);

    // The duration form asks for the same 960 frames.
    ASSERT_EQ(mRing.PullAudioBufferForDuration(KTAVTimestamp(0), &block, KTAVDuration(20000)).GetCode(),
              KTAVResult::Ok);
    EXPECT_EQ(block->GetDataSize(), kBlockBytes);
    EXPECT_EQ(block->GetTimestamp().GetMicroseconds(), 1020 * kMs);
    EXPECT_EQ(BytesOf(block), std::vector<uint8_t>(kBlockBytes, 2));

    // Blocks need not line up with the written buffers.
    ASSERT_EQ(mRing.PullAudioBuffer(KTAVTimestamp(-1), &block, 480).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(block->GetDuration().GetMicroseconds(), 10000);
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 1050 * kMs);
    EXPECT_EQ(mRing.GetBufferSize(), kBlockBytes / 2);
}

TEST_F(RingBuffer, PullBeyondWhatIsBufferedConsumesNothing)
{
    Write(1);
    KTAVAudioBufferPtr block;
    EXPECT_EQ(mRing.PullAudioBuffer(KTAVTimestamp(-1), &block, 961).GetCode(), KTAVResult::ErrInsufficientMemory);
    EXPECT_FALSE(block);
    EXPECT_EQ(mRing.GetBufferSize(), kBlockBytes);
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 0);
    // A count so large that its bytes overflow is refused the same way.
    EXPECT_EQ(mRing.PullAudioBuffer(KTAVTimestamp(-1), &block, int64_t(1) << 61).GetCode(),
              KTAVResult::ErrInsufficientMemory);
}

TEST_F(RingBuffer, PullRefusals)
{
    KTAVAudioBufferPtr block;
    EXPECT_EQ(mRing.PullAudioBuffer(KTAVTimestamp(-1), &block, 960).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(mRing.PullAudioBufferForDuration(KTAVTimestamp(-1), &block, KTAVDuration(20000)).GetCode(),
              KTAVResult::ErrNoData);
    Write(1);
    struct Case {
        int64_t durationUs;
        int32_t code;
    };
    for (const Case& c : {Case{10, KTAVResult::ErrInvalidParameter}, Case{0, KTAVResult::ErrInvalidParameter},
                          Case{-20000, KTAVResult::ErrInvalidParameter}, Case{11, KTAVResult::Ok}}) {
        EXPECT_EQ(mRing.PullAudioBufferForDuration(KTAVTimestamp(-1), &block, KTAVDuration(c.durationUs)).GetCode(),
                  c.code)
            << c.durationUs;
    }
    EXPECT_EQ(mRing.PullAudioBuffer(KTAVTimestamp(-1), nullptr, 960).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mRing.PullAudioBufferForDuration(KTAVTimestamp(-1), nullptr, KTAVDuration(20000)).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_EQ(mRing.PullAudioBuffer(KTAVTimestamp(-1), &block, 0).GetCode(), KTAVResult::ErrInvalidParameter);
    EXPECT_EQ(mRing.PullAudioBuffer(KTAVTimestamp(-1), &block, -4).GetCode(), KTAVResult::ErrInvalidParameter);

    KTAVMediaBufferPtr any;
    KTAVVideoBufferPtr video;
    EXPECT_EQ(mRing.PullBuffer(KTAVTimestamp(-1), &any, true).GetCode(), KTAVResult::ErrNotImplemented);
    EXPECT_EQ(mRing.PullVideoBuffer(KTAVTimestamp(-1), &video).GetCode(), KTAVResult::ErrNotImplemented);
    EXPECT_EQ(mRing.ReservedOperation(KTAVTimestamp(0), 0).GetCode(), KTAVResult::ErrNotImplemented);
}

TEST_F(RingBuffer, SmallDropsChangeNothing)
{
    Write(5, 100);
    // Same whole millisecond (or earlier), or less than 10 ms ahead.
    for (const int64_t time : {int64_t(100 * kMs), int64_t(100 * kMs + 999), int64_t(50 * kMs), int64_t(109 * kMs)}) {
        EXPECT_EQ(mRing.DropBuffersBefore(KTAVTimestamp(time)).GetCode(), KTAVResult::OkNoDataChanged) << time;
        EXPECT_EQ(mRing.GetBufferSize(), 5 * kBlockBytes);
        EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 100 * kMs);
    }
}

TEST_F(RingBuffer, DropSkipsToTheRequestedTime)
{
    Write(5, 100);
    EXPECT_EQ(mRing.DropBuffersBefore(KTAVTimestamp(120 * kMs)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mRing.GetBufferSize(), 4 * kBlockBytes);
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 120 * kMs);
    KTAVAudioBufferPtr block;
    ASSERT_TRUE(mRing.PullAudioBuffer(KTAVTimestamp(-1), &block, 960).Succeeded());
    EXPECT_EQ(BytesOf(block), std::vector<uint8_t>(kBlockBytes, 2));
}

TEST_F(RingBuffer, DropWhenTheWriterIsBehindPrimesSilence)
{
    Write(2, 300);  // ends at 340 ms
    EXPECT_EQ(mRing.DropBuffersBefore(KTAVTimestamp(500 * kMs)).GetCode(), KTAVResult::ErrInsufficientMemory);
    // 100 ms of silence that ends where the last buffer ended.
    EXPECT_EQ(mRing.GetBufferSize(), 38400);
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 340 * kMs - 100000);
    KTAVAudioBufferPtr block;
    ASSERT_TRUE(mRing.PullAudioBuffer(KTAVTimestamp(-1), &block, 4800).Succeeded());
    EXPECT_EQ(BytesOf(block), std::vector<uint8_t>(38400, 0));
    EXPECT_EQ(block->GetTimestamp().GetMicroseconds(), 240 * kMs);
}

TEST_F(RingBuffer, SilenceCannotStartBeforeZero)
{
    Write(2, 0);  // ends at 40 ms, too early for 100 ms of silence
    EXPECT_EQ(mRing.DropBuffersBefore(KTAVTimestamp(500 * kMs)).GetCode(), KTAVResult::ErrInsufficientMemory);
    EXPECT_EQ(mRing.GetBufferSize(), 2 * kBlockBytes);
    EXPECT_EQ(mRing.ResetWithSilence(KTAVDuration(20 * kMs)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mRing.GetBufferSize(), kBlockBytes);
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 20 * kMs);
    // Not as long as the whole ring.
    EXPECT_EQ(mRing.ResetWithSilence(mRing.GetCapacityDuration()).GetCode(), KTAVResult::ErrInvalidParameter);
}

TEST_F(RingBuffer, PreservingDropKeepsUpToAHundredMilliseconds)
{
    mRing.SetPreserveBuffer(true);
    Write(5, 1000);  // exactly 100 ms
    EXPECT_EQ(mRing.DropBuffersBefore(KTAVTimestamp(2000 * kMs)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mRing.GetBufferSize(), 5 * kBlockBytes);
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 1000 * kMs);

    Write(5, 1100);  // 200 ms: a drop of 40 ms goes through
    EXPECT_EQ(mRing.DropBuffersBefore(KTAVTimestamp(1040 * kMs)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mRing.GetBufferSize(), 8 * kBlockBytes);
}

TEST_F(RingBuffer, RefusesUnstampedAndGpuBuffers)
{
    EXPECT_EQ(mRing.AddBuffer(MakeAudio(-1, 20 * kMs, mFormat, kBlockBytes)).GetCode(), KTAVResult::ErrInvalidParameter);
    auto gpu = TestVideoBuffer::Make(0, 20 * kMs);
    KTAVBufferGPUConfig config;
    config.mWidth = 16;
    config.mHeight = 16;
    ASSERT_TRUE(gpu->AllocateGPU(config).Succeeded());
    ASSERT_TRUE(gpu->IsGPUBuffer());
    EXPECT_EQ(mRing.AddBuffer(gpu).GetCode(), KTAVResult::ErrInsufficientMemory);
    gpu->SetTimestamp(KTAVTimestamp(-1));
    EXPECT_EQ(mRing.AddBuffer(gpu).GetCode(), KTAVResult::ErrInvalidParameter);
    EXPECT_EQ(mRing.AddBuffer(nullptr).GetCode(), KTAVResult::ErrNullPointer);
    // Without storage the read lock fails and its result is the answer.
    EXPECT_EQ(mRing.AddBuffer(TestVideoBuffer::Make(0, 20 * kMs)).GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(mRing.GetBufferSize(), 0);
}

TEST_F(RingBuffer, FormatChangesReachTheDelegateAndDropOldBytes)
{
    auto delegate = std::make_shared<RecordingReceiver>();
    mRing.SetDelegate(delegate);
    Write(2, 100);
    EXPECT_EQ(delegate->Count(), 1u);  // the first format only

    const KTAVAudioFormat mono44(44100, 1, KTAVAudioSampleTypeInt16, 4);
    auto other = MakeAudio(200 * kMs, 10 * kMs, mono44, 882, 9);
    ASSERT_EQ(mRing.AddBuffer(other).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(delegate->Count(), 2u);
    EXPECT_EQ(delegate->Deliveries()[1].buffer, other);
    // Only the new format's bytes remain, read from the new buffer's time.
    EXPECT_EQ(mRing.GetBufferSize(), 882);
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 200 * kMs);
    KTAVAudioBufferPtr block;
    ASSERT_TRUE(mRing.PullAudioBuffer(KTAVTimestamp(-1), &block, 441).Succeeded());
    EXPECT_EQ(block->GetDuration().GetMicroseconds(), 10000);
    EXPECT_EQ(BytesOf(block), std::vector<uint8_t>(882, 9));
    EXPECT_EQ(block->GetAudioFormat()->GetSampleRate(), 44100u);
}

TEST_F(RingBuffer, OverrunMovesTheReadTimeToTheNewestBuffer)
{
    // A 4 MiB ring holds about 10.9 s: writing 11 s passes the reader.
    Write(546, 0);  // 4,193,280 bytes: just fits
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 0);
    Write(1, 11000);
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 11000 * kMs);
    EXPECT_EQ(mRing.GetBufferSize(), kPinRingSize);
}

TEST(RingBufferSmall, ShortRingKeepsItsNewestHalfOnOverrun)
{
    const KTAVAudioFormat format = StereoFloat48k();
    KTAVRingBuffer ring("small");
    ring.SetBufferSize(96000);  // 250 ms
    ring.Start();
    for (int i = 0; i < 13; ++i)  // 260 ms
        ring.AddBuffer(MakeAudio(i * 20 * kMs, 20 * kMs, format, kBlockBytes));
    EXPECT_EQ(ring.GetBufferSize(), 48000);
    EXPECT_EQ(ring.GetReadTimestamp().GetMicroseconds(), 240 * kMs);
}

TEST(RingBufferSizing, SetBufferSizeReallocatesOnlyWhenFewerBytesAreUnread)
{
    const KTAVAudioFormat format = StereoFloat48k();
    KTAVRingBuffer ring("sizing");
    ring.SetBufferSize(8 << 20);
    ring.Start();
    for (int i = 0; i < 5 * 1024 * 1024 / 8192; ++i)
        ring.AddBuffer(MakeAudio(i * 1000, 1000, format, 8192));
    ASSERT_EQ(ring.GetBufferSize(), 5 << 20);
    ring.SetBufferSize(4 << 20);
    EXPECT_EQ(ring.GetCapacity(), 8 << 20);
    EXPECT_EQ(ring.GetBufferSize(), 5 << 20);

    KTAVRingBuffer empty("empty");
    empty.SetBufferSize(4 << 20);
    EXPECT_EQ(empty.GetCapacity(), 4 << 20);
}

TEST_F(RingBuffer, StopForgetsAndFlushKeepsStorage)
{
    Write(2, 100);
    mRing.Flush();
    EXPECT_EQ(mRing.GetBufferSize(), 0);
    EXPECT_EQ(mRing.GetCapacity(), kPinRingSize);
    EXPECT_EQ(mRing.GetReadTimestamp(), KTAVTimestamp::Invalid());
    EXPECT_EQ(mRing.DropBuffersBefore(KTAVTimestamp(500 * kMs)).GetCode(), KTAVResult::OkNoDataChanged);
    Write(1, 700);
    EXPECT_EQ(mRing.GetReadTimestamp().GetMicroseconds(), 700 * kMs);

    mRing.Stop();
    EXPECT_EQ(mRing.GetCapacity(), 0);
    EXPECT_EQ(mRing.GetBufferSize(), 0);
    EXPECT_EQ(mRing.GetWriteEnd(), KTAVTimestamp::Invalid());
    EXPECT_EQ(mRing.GetCapacityDuration().GetMicroseconds(), -2);
}

TEST(RingBufferInterface, CountersAndStatistics)
{
    KTAVRingBuffer ring("iface");
    ring.SetMaxBufferCount(30);
    EXPECT_EQ(ring.GetMaxBufferCount(), 0);
    EXPECT_EQ(ring.GetBufferCount(), 0);
    EXPECT_EQ(ring.GetBufferCountUntil(KTAVTimestamp(0)), 0);
    EXPECT_EQ(ring.GetDurationUntil(KTAVTimestamp(0)).GetMicroseconds(), 0);
    KTAVQueueStatistics record;
    record.pinIndex = 3;
    EXPECT_EQ(ring.GetStatistics(&record).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(record.pinIndex, 3);
    EXPECT_EQ(ring.GetStatistics(nullptr).GetCode(), KTAVResult::ErrNullPointer);
    ring.SetVerboseLogging(true);
    ring.SetQueueStrategy(nullptr);
    ring.Abort();
    EXPECT_EQ(ring.Start().GetCode(), KTAVResult::Ok);
}

} // namespace
