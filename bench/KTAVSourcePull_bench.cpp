// The processor's clocks against one source: per canvas frame a request
// and a pull of the due video frame, per 20 ms block the same for audio from
// the ring buffer, with the device writing just ahead.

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

void BM_SourceVideoRequestAndPull(benchmark::State& state)
{
    auto source = RunningSource();
    int64_t due = 0;
    source->WriteBufferToOutputPin(0, BenchFrame::Make(due));
    for (auto _ : state) {
        source->WriteBufferToOutputPin(0, BenchFrame::Make(due + kFrameUs));
        source->RequestVideoFrame(KTAVTimestamp(due), -1);
        std::shared_ptr<KTAVVideoBuffer> frame;
        source->PullVideoFrame(KTAVTimestamp(due), &frame, -1);
        benchmark::DoNotOptimize(frame);
        due += kFrameUs;
    }
    source->Deinit();
}
BENCHMARK(BM_SourceVideoRequestAndPull);

// The peer: the same frames kept in a deque under a mutex; a pull drops what
// is older than the due time and takes the newest due frame.
void BM_PlainVideoFrameQueue(benchmark::State& state)
{
    std::mutex mutex;
    std::deque<std::shared_ptr<KTAVVideoBuffer>> frames;
    int64_t due = 0;
    frames.push_back(BenchFrame::Make(due));
    for (auto _ : state) {
        std::shared_ptr<KTAVVideoBuffer> added = BenchFrame::Make(due + kFrameUs);
        std::shared_ptr<KTAVVideoBuffer> frame;
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(std::move(added));
            while (frames.size() > 1 && frames[1]->GetTimestamp().GetMicroseconds() <= due)
                frames.pop_front();
            if (frames.front()->GetTimestamp().GetMicroseconds() <= due)
                frame = frames.front();
        }
        benchmark::DoNotOptimize(frame);
        due += kFrameUs;
    }
}
BENCHMARK(BM_PlainVideoFrameQueue);

void BM_SourceAudioRequestAndPull(benchmark::State& state)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    if (!manager->GetMemoryPoolRAM())
        manager->CreateMemoryPoolRAM();
    auto source = RunningSource();
    const KTAVAudioFormat format(48000, 2, KTAVAudioSampleTypeFloat, 3);
    // 1024-frame blocks of float stereo, as a capture device delivers them.
    const int64_t bytes = 1024 * 2 * 4;
    const int64_t blockUs = 1024 * 1000000 / 48000;
    std::vector<uint8_t> samples(static_cast<size_t>(bytes), 0);
    int64_t written = 0;
    int64_t due = 0;
    for (auto _ : state) {
        while (written < due + 2 * kBlockUs) {
            auto block = KTAVAudioBuffer::GetAudioBuffer("bench audio", bytes, format, samples.data(), bytes);
            block->SetTimestamp(KTAVTimestamp(written));
            block->SetDuration(KTAVDuration(blockUs));
            source->WriteBufferToOutputPin(1, block);
            written += blockUs;
        }
        source->RequestAudioFrame(KTAVTimestamp(due), KTAVDuration(kBlockUs), -1);
        KTAVAudioBufferPtr pulled;
        source->PullAudioBuffer(KTAVTimestamp(due), &pulled, KTAVDuration(kBlockUs), -1);
        benchmark::DoNotOptimize(pulled);
        due += kBlockUs;
    }
    source->Deinit();
}
BENCHMARK(BM_SourceAudioRequestAndPull);

// The floor of the audio path: the device's blocks copied into a ring and the
// 20 ms block copied out, with memcpy.
void BM_MemcpyAudioThroughRing(benchmark::State& state)
{
    const int64_t blockBytes = 1024 * 2 * 4;
    const int64_t blockUs = 1024 * 1000000 / 48000;
    const int64_t pullBytes = 960 * 2 * 4;
    std::vector<uint8_t> samples(static_cast<size_t>(blockBytes), 0);
    std::vector<uint8_t> ring(4194304);
    std::vector<uint8_t> out(static_cast<size_t>(pullBytes));
    int64_t written = 0;
    int64_t due = 0;
    size_t writeAt = 0;
    size_t readAt = 0;
    for (auto _ : state) {
        while (written < due + 2 * kBlockUs) {
            std::memcpy(ring.data() + writeAt, samples.data(), static_cast<size_t>(blockBytes));
            writeAt = (writeAt + blockBytes) % (ring.size() - blockBytes);
            written += blockUs;
        }
        std::memcpy(out.data(), ring.data() + readAt, static_cast<size_t>(pullBytes));
        readAt = (readAt + pullBytes) % (ring.size() - pullBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        due += kBlockUs;
    }
}
BENCHMARK(BM_MemcpyAudioThroughRing);

PONTARO_BENCH_PEER("source video request and pull vs a deque under a mutex", "BM_SourceVideoRequestAndPull",
                   "BM_PlainVideoFrameQueue");
PONTARO_BENCH_PEER("source audio request and pull, 20 ms, vs memcpy through a ring", "BM_SourceAudioRequestAndPull",
                   "BM_MemcpyAudioThroughRing");

} // namespace
