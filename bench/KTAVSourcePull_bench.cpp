// The processor's clocks against one source: per canvas frame a request
// and a pull of the due video frame, per 20 ms block the same for audio from
// the ring buffer, with the device writing just ahead; each timed in turns
// with its peer.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/manager/KTAVManager.h"
#include "engine/units/KTAVSource.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "BenchPeers.h"

namespace {

constexpr int64_t kFrameUs = 16667;
constexpr int64_t kBlockUs = 20000;

class BenchFrame : public KTAVVideoBuffer {
public:
    static std::shared_ptr<BenchFrame> Make(int64_t timestampUs)
    {
        std::shared_ptr<BenchFrame> frame(new BenchFrame());
        frame->SetTimestamp(KTAVTimestamp(timestampUs));
        frame->SetDuration(KTAVDuration(kFrameUs));
        return frame;
    }

private:
    BenchFrame() : KTAVVideoBuffer("bench frame") {}
};

class BenchSource : public KTAVSource {
public:
    BenchSource() : KTAVSource("Source", nullptr, KTAVSourceCreationDescriptor{1, 1}, 2) {}
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return true; }
    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override
    {
        KTAVResult result = KTAVSource::CreateOutputPins(mode);
        StoreUnitState(KTAVUnitStatePaused);
        return result;
    }
};

std::shared_ptr<BenchSource> RunningSource()
{
    auto source = std::make_shared<BenchSource>();
    source->CreateOutputPins(KTAVPinQueueModePull);
    source->SetUnitState(KTAVUnitStateRunning);
    return source;
}

// Ours: per canvas frame the device's next frame written, then a request
// and a pull of the due one.
class SourceVideo {
public:
    SourceVideo() : mSource(RunningSource()) { mSource->WriteBufferToOutputPin(0, BenchFrame::Make(mDue)); }
    ~SourceVideo() { mSource->Deinit(); }
    void Step()
    {
        mSource->WriteBufferToOutputPin(0, BenchFrame::Make(mDue + kFrameUs));
        mSource->RequestVideoFrame(KTAVTimestamp(mDue), -1);
        std::shared_ptr<KTAVVideoBuffer> frame;
        mSource->PullVideoFrame(KTAVTimestamp(mDue), &frame, -1);
        benchmark::DoNotOptimize(frame);
        mDue += kFrameUs;
    }

private:
    std::shared_ptr<BenchSource> mSource;
    int64_t mDue = 0;
};

// The peer: the same frames kept in a deque under a mutex; a pull drops what
// is older than the due time and takes the newest due frame.
class PlainVideoFrameQueue {
public:
    PlainVideoFrameQueue() { mFrames.push_back(BenchFrame::Make(mDue)); }
    void Step()
    {
        std::shared_ptr<KTAVVideoBuffer> added = BenchFrame::Make(mDue + kFrameUs);
        std::shared_ptr<KTAVVideoBuffer> frame;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mFrames.push_back(std::move(added));
            while (mFrames.size() > 1 && mFrames[1]->GetTimestamp().GetMicroseconds() <= mDue)
                mFrames.pop_front();
            if (mFrames.front()->GetTimestamp().GetMicroseconds() <= mDue)
                frame = mFrames.front();
        }
        benchmark::DoNotOptimize(frame);
        mDue += kFrameUs;
    }

private:
    std::mutex mMutex;
    std::deque<std::shared_ptr<KTAVVideoBuffer>> mFrames;
    int64_t mDue = 0;
};

// 1024-frame blocks of float stereo, as a capture device delivers them.
constexpr int64_t kDeviceBlockBytes = 1024 * 2 * 4;
constexpr int64_t kDeviceBlockUs = 1024 * 1000000 / 48000;

// Ours: the device's blocks written just ahead, then a request and a pull
// of the due 20 ms block from the source's ring.
class SourceAudio {
public:
    SourceAudio() : mFormat(48000, 2, KTAVAudioSampleTypeFloat, 3), mSamples(kDeviceBlockBytes, 0)
    {
        KTAVManager* manager = KTAVManager::GetInstance();
        if (!manager->GetMemoryPoolRAM())
            manager->CreateMemoryPoolRAM();
        mSource = RunningSource();
    }
    ~SourceAudio() { mSource->Deinit(); }
    void Step()
    {
        while (mWritten < mDue + 2 * kBlockUs) {
            auto block = KTAVAudioBuffer::GetAudioBuffer("bench audio", kDeviceBlockBytes, mFormat, mSamples.data(),
                                                         kDeviceBlockBytes);
            block->SetTimestamp(KTAVTimestamp(mWritten));
            block->SetDuration(KTAVDuration(kDeviceBlockUs));
            mSource->WriteBufferToOutputPin(1, block);
            mWritten += kDeviceBlockUs;
        }
        mSource->RequestAudioFrame(KTAVTimestamp(mDue), KTAVDuration(kBlockUs), -1);
        KTAVAudioBufferPtr pulled;
        mSource->PullAudioBuffer(KTAVTimestamp(mDue), &pulled, KTAVDuration(kBlockUs), -1);
        benchmark::DoNotOptimize(pulled);
        mDue += kBlockUs;
    }

private:
    const KTAVAudioFormat mFormat;
    std::vector<uint8_t> mSamples;
    std::shared_ptr<BenchSource> mSource;
    int64_t mWritten = 0;
    int64_t mDue = 0;
};

// The floor of the audio path: the device's blocks copied into a ring and the
// 20 ms block copied out, with memcpy.
class MemcpyAudioThroughRing {
public:
    MemcpyAudioThroughRing() : mSamples(kDeviceBlockBytes, 0), mRing(4194304), mOut(kPullBytes) {}
    void Step()
    {
        while (mWritten < mDue + 2 * kBlockUs) {
            std::memcpy(mRing.data() + mWriteAt, mSamples.data(), static_cast<size_t>(kDeviceBlockBytes));
            mWriteAt = (mWriteAt + kDeviceBlockBytes) % (mRing.size() - kDeviceBlockBytes);
            mWritten += kDeviceBlockUs;
        }
        std::memcpy(mOut.data(), mRing.data() + mReadAt, static_cast<size_t>(kPullBytes));
        mReadAt = (mReadAt + kPullBytes) % (mRing.size() - kPullBytes);
        benchmark::DoNotOptimize(mOut.data());
        benchmark::ClobberMemory();
        mDue += kBlockUs;
    }

private:
    static constexpr int64_t kPullBytes = 960 * 2 * 4;
    std::vector<uint8_t> mSamples;
    std::vector<uint8_t> mRing;
    std::vector<uint8_t> mOut;
    int64_t mWritten = 0;
    int64_t mDue = 0;
    size_t mWriteAt = 0;
    size_t mReadAt = 0;
};

constexpr int kCalls = 2000;

void BM_SourceVideoRequestAndPull(benchmark::State& state)
{
    SourceVideo ours;
    PlainVideoFrameQueue peer;
    PontaroBenchCallsInTurns(state, kCalls, [&] { ours.Step(); }, [&] { peer.Step(); });
}
BENCHMARK(BM_SourceVideoRequestAndPull)->UseManualTime();

void BM_SourceAudioRequestAndPull(benchmark::State& state)
{
    SourceAudio ours;
    MemcpyAudioThroughRing peer;
    PontaroBenchCallsInTurns(state, kCalls, [&] { ours.Step(); }, [&] { peer.Step(); });
}
BENCHMARK(BM_SourceAudioRequestAndPull)->UseManualTime();

PONTARO_BENCH_PEER("source video request and pull vs a deque under a mutex", "BM_SourceVideoRequestAndPull/manual_time",
                   "BM_SourceVideoRequestAndPull/manual_time:peer");
PONTARO_BENCH_PEER("source audio request and pull, 20 ms, vs memcpy through a ring",
                   "BM_SourceAudioRequestAndPull/manual_time", "BM_SourceAudioRequestAndPull/manual_time:peer");

} // namespace
