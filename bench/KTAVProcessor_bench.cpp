// The processor's canvas clock under a 1080p60 "YUY2" source: a processor
// runs for 10 seconds, pulling one new RAM picture per canvas frame from a
// scripted source through the video mixer stand-in and pushing it to a
// counting sink. Reported: pictures per second delivered, how late each
// pull came after its deadline (median, 99th percentile) and the process's
// CPU time per canvas tick. There is no peer to compare with: no other
// library runs this clock.

#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "tests/support/KTAVScopedPipelineUnits.h"
#include "tests/support/KTAVTestUnits.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr auto kRunTime = std::chrono::seconds(10);

// CPU time used by all threads of the process, in microseconds. The seconds are widened before
// multiplying, and nanoseconds are cut to whole microseconds: 2 s and 500,900 ns give 2,000,500.
int64_t ProcessCPUTimeUs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Hands out a new 1920 x 1080 "YUY2" RAM picture stamped with each due
// time, and notes how long after its deadline each pull came.
class ScriptedYUY2Source : public KTAVSource {
public:
    ScriptedYUY2Source()
        : KTAVSource("bench YUY2 source", nullptr, KTAVSourceCreationDescriptor{11, 1}, 1),
          mFormat(KTAVVideoFormat::MakeSize(1920, 1080), KTAVMakeFourCC("YUY2"), 709, 60.0)
    {
    }
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return false; }
    double GetVideoFramerate() const override { return 60.0; }
    KTCSizeInteger GetVideoSize() const override { return {1920, 1080}; }

    // Must be set before the threads start, since each pull adds this delay to the due time to get
    // its deadline.
    void SetDelayUs(int64_t delay) { mDelayUs = delay; }
    // Nothing is prepared ahead of time; the picture is made in the pull itself.
    KTAVResult RequestVideoFrame(const KTAVTimestamp&, int) override { return KTAVResult::Ok; }
    KTAVResult PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer, int) override
    {
        // Read first, so the cost of making the picture is not counted as lateness. With a due
        // time of 1,000,000, a delay of 50,000 and a clock at 1,050,300, the pull is 300 us late;
        // a pull before its deadline gives a negative value.
        const int64_t late = KTAVTimestamp::Now().GetMicroseconds() - (time.GetMicroseconds() + mDelayUs.load());
        {
            // The lock covers just the append, leaving the picture allocation outside it.
            std::lock_guard<std::mutex> lock(mMutex);
            mLateness.push_back(late);
        }
        *buffer = KTAVVideoBuffer::GetVideoBuffer_RAM("bench YUY2", mFormat, 0, false);
        // The lateness is already recorded at this point, so a pull that gets no memory still
        // counts as a tick.
        if (!*buffer)
            return KTAVResult::ErrInsufficientMemory;
        (*buffer)->SetTimestamp(time);
        (*buffer)->SetDuration(KTAVDuration(16667));
        return KTAVResult::Ok;
    }
    // Returns a copy made under the lock, so the caller can work on it without holding up further
    // pulls.
    std::vector<int64_t> Lateness()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLateness;
    }

private:
    const KTAVVideoFormat mFormat;
    std::atomic<int64_t> mDelayUs{0};
    std::mutex mMutex;
    // Guarded by mMutex. It gains one entry per pull, about 600 in a 10 second run at 60 per
    // second.
    std::vector<int64_t> mLateness;
};

class CountingSink : public KTAVSink {
public:
    CountingSink() : KTAVSink("bench counting sink", nullptr, KTAVSinkCreationDescriptor{8, 0, false, false}, 1) {}
    bool AcceptsVideo() override { return true; }
    bool AcceptsAudio() override { return false; }
    // Counts the picture and lets its reference go on return, so nothing piles up in the sink.
    KTAVResult PushVideoBuffer(KTAVMediaBufferPtr) override
    {
        ++mCount;
        return KTAVResult::Ok;
    }
    KTAVResult PushAudioBuffer(KTAVMediaBufferPtr) override { return KTAVResult::Ok; }
    int64_t GetCount() const { return mCount.load(); }

private:
    // Atomic because pushes can come from a processor thread while the benchmark thread reads the
    // count.
    std::atomic<int64_t> mCount{0};
};

// Takes its values by copy because nth_element reorders them. The index is truncated, not
// interpolated: for 600 values, 0.5 gives 299 and 0.99 gives 593. An empty list yields 0.
int64_t Percentile(std::vector<int64_t> values, double fraction)
{
    if (values.empty())
        return 0;
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

void BM_ProcessorCanvasClock1080p60YUY2(benchmark::State& state)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    // The pool belongs to the shared manager, so it is created only if it does not exist yet.
    if (!manager->GetMemoryPoolRAM())
        manager->CreateMemoryPoolRAM();
    KTAVScopedPipelineUnits units;
    // Set before the processor is created, so the clock has its 60 per second rate from the start;
    // Reset at the end undoes the override.
    KTAVManagerTesting::SetCanvasFramerate(60.0);
    auto owner = std::make_shared<KTAVTestUnit>("bench owner", 0, 0);
    for (auto _ : state) {
        KTAVUnitPtr unit;
        if (!manager->CreateFilter({1, false}, unit, owner, true).Succeeded()) {
            state.SkipWithError("no processor");
            return;
        }
        auto processor = std::dynamic_pointer_cast<KTAVProcessor>(unit);
        auto source = std::make_shared<ScriptedYUY2Source>();
        // Milliseconds to microseconds, the unit of the source's timestamps: 50 becomes 50,000.
        source->SetDelayUs(processor->GetDelayMsec() * 1000);
        auto sink = std::make_shared<CountingSink>();
        processor->AddSource(source);
        processor->AddSink(sink);
        // Source and sink are attached before the threads start, and the unit is set running only
        // after both starting clocks are read.
        processor->StartThreads();
        const int64_t cpuBefore = ProcessCPUTimeUs();
        const auto start = std::chrono::steady_clock::now();
        processor->SetUnitState(KTAVUnitStateRunning);
        std::this_thread::sleep_for(kRunTime);
        processor->SetUnitState(KTAVUnitStatePaused);
        // Measured rather than assumed to be 10 seconds, since the sleep may overrun and the pause
        // takes time as well.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Taken before Deinit, so teardown is not charged to the ticks.
        const int64_t cpuUs = ProcessCPUTimeUs() - cpuBefore;
        processor->Deinit();
        manager->ReleaseUnit(processor);

        const std::vector<int64_t> lateness = source->Lateness();
        // At least 1, so a run without pulls does not divide by zero. With 600 pulls, 3,000,000 us
        // of CPU time comes to 5,000 us per tick.
        const auto ticks = static_cast<double>(std::max<size_t>(lateness.size(), 1));
        const double fps = static_cast<double>(sink->GetCount()) / seconds;
        state.counters["pictures_per_s"] = fps;
        state.counters["late_median_us"] = static_cast<double>(Percentile(lateness, 0.5));
        state.counters["late_p99_us"] = static_cast<double>(Percentile(lateness, 0.99));
        state.counters["cpu_us_per_tick"] = static_cast<double>(cpuUs) / ticks;
        std::printf("processor 1080p60 YUY2: %.2f pictures/s delivered, pulls late by %lld us (median) / %lld us "
                    "(p99) after their deadline, %.1f us CPU per tick; no peer (no other library runs this clock)\n",
                    fps, static_cast<long long>(Percentile(lateness, 0.5)),
                    static_cast<long long>(Percentile(lateness, 0.99)), static_cast<double>(cpuUs) / ticks);
    }
    KTAVManagerTesting::Reset();
}

// A single iteration is already a full 10 second run, so the count is fixed instead of being left
// to the library.
BENCHMARK(BM_ProcessorCanvasClock1080p60YUY2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
