// A frame's alias and map holds beside std::shared_mutex, at 1 and 8 threads.
#include <benchmark/benchmark.h>

#include <shared_mutex>

#include "BenchPeers.h"

#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameDevice.h"

namespace {

// A frame whose map hooks do nothing, so that the holds alone are measured.
class BenchFrame : public CAbstractFrame {
public:
    BenchFrame(const CAbstractFrameSpec& spec, const CAbstractFrameDevicePtr& device)
        : CAbstractFrame(spec, device, CAbstractFrameLockedPtr())
    {
    }
    AFResult DoMap(CImageBufferSpec&, const CAbstractFrameMapMode&) override { return 0; }
    AFResult DoUnmap() override { return 0; }
};

CAbstractFrame& SharedFrame()
{
    static CAbstractFramePtr frame = [] {
        CImageTraits traits;
        traits.mFormat.mPixelFormat = 7;
        traits.mWidth = 64;
        traits.mHeight = 32;
        const CAbstractFrameSpec spec(kFrameTypeAbstract, nullptr, traits, kFrameMapModeReadWrite,
                                      kFrameSubtypeDefault);
        CAbstractFrameDevicePtr device(new CAbstractFrameDevice(nullptr, 1000000));
        return CAbstractFramePtr(new BenchFrame(spec, device));
    }();
    return *frame;
}

std::shared_mutex& SharedMutex()
{
    static std::shared_mutex mutex;
    return mutex;
}

void BM_FrameSharedAliasHold(benchmark::State& state)
{
    CAbstractFrame& frame = SharedFrame();
    for (auto _ : state) {
        AFResult code = 0;
        CAbstractFrameLockedPtr locked = frame.LockForAliasing(false, -1, CAbstractAliasingPars(), false, &code);
        benchmark::DoNotOptimize(locked.GetFrame().get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameSharedAliasHold)->Threads(1)->Threads(8)->UseRealTime();

// A mapping is exclusive: eight threads take turns.
void BM_FrameMapUnmap(benchmark::State& state)
{
    CAbstractFrame& frame = SharedFrame();
    for (auto _ : state) {
        AFResult code = 0;
        CAbstractFrameMappedLock mapped = frame.Map(kFrameMapModeRead, -1, &code);
        benchmark::DoNotOptimize(mapped.GetFrame().get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameMapUnmap)->Threads(1)->Threads(8)->UseRealTime();

void BM_SharedMutexLockShared(benchmark::State& state)
{
    std::shared_mutex& mutex = SharedMutex();
    for (auto _ : state) {
        mutex.lock_shared();
        benchmark::ClobberMemory();
        mutex.unlock_shared();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedMutexLockShared)->Threads(1)->Threads(8)->UseRealTime();

void BM_SharedMutexLock(benchmark::State& state)
{
    std::shared_mutex& mutex = SharedMutex();
    for (auto _ : state) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedMutexLock)->Threads(1)->Threads(8)->UseRealTime();

PONTARO_BENCH_PEER("frame shared alias hold vs shared_mutex lock_shared, 1 thread",
                   "BM_FrameSharedAliasHold/real_time/threads:1", "BM_SharedMutexLockShared/real_time/threads:1");
PONTARO_BENCH_PEER("frame shared alias hold vs shared_mutex lock_shared, 8 threads",
                   "BM_FrameSharedAliasHold/real_time/threads:8", "BM_SharedMutexLockShared/real_time/threads:8");
PONTARO_BENCH_PEER("frame map+unmap vs shared_mutex lock_shared, 1 thread", "BM_FrameMapUnmap/real_time/threads:1",
                   "BM_SharedMutexLockShared/real_time/threads:1");
PONTARO_BENCH_PEER("frame map+unmap vs shared_mutex lock_shared, 8 threads", "BM_FrameMapUnmap/real_time/threads:8",
                   "BM_SharedMutexLockShared/real_time/threads:8");
PONTARO_BENCH_PEER("frame map+unmap vs shared_mutex lock, 8 threads", "BM_FrameMapUnmap/real_time/threads:8",
                   "BM_SharedMutexLock/real_time/threads:8");

}  // namespace
