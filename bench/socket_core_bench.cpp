// A pump moving 1 GiB from a memory source through five forward pull sockets
// into a sink, at 64- and 4096-frame blocks, beside memcpy of the same bytes
// in the same block sizes, the two timed in turns. A global operator new hook
// counts allocations per block, without tags and with one tag per block.
#include "BenchPeers.h"
#include "SocketBenchTraits.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "portable-core/sockets/core/CDataForwardPullSocket.h"
#include "portable-core/sockets/core/CDataPumpSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sound/CFrameBlock.h"

namespace {

std::atomic<long long> gAllocations{0};

constexpr Int64 kTotalBytes = Int64{1} << 30;
constexpr int32_t kFrameSize = kStereoFloatFrameSize;
constexpr size_t kSourceBytes = size_t{16} << 20;

// Delivers frames from a 16 MiB buffer, round and round, for a fixed total;
// optionally one tag at the first frame of every read.
class MemorySource : public CDataPullSocket {
public:
    MemorySource(const CFrameBlock& data, bool tags) : mData(data), mTags(tags)
    {
        static_cast<CDataTraits&>(*this) = StereoFloatTraits();
        mTag = CCountedPtr<CBitstreamTag>(new CBitstreamTag);
    }

protected:
    Int64 DoGetFrameCount() const override { return kTotalBytes / kFrameSize; }
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        const Int64 frames = request.mRequested;
        const size_t bytes = static_cast<size_t>(frames * kFrameSize);
        if (mOffset + bytes > kSourceBytes)
            mOffset = 0;
        std::memcpy(request.mBuffer.mData, static_cast<const unsigned char*>(mData.mData) + mOffset, bytes);
        mOffset += bytes;
        if (mTags)
            request.mSidebandList->Append({mTag, request.mPosition, 0});
        request.SetResult(0, frames, false);
        return request.Finish();
    }

private:
    const CFrameBlock& mData;
    bool mTags;
    size_t mOffset = 0;
    CCountedPtr<CBitstreamTag> mTag;
};

class Sink : public CDataPushSocket {
public:
    Sink() { static_cast<CDataTraits&>(*this) = StereoFloatTraits(); }

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        benchmark::DoNotOptimize(request.mBuffer.mData);
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }
    int DoFlush(bool) override { return 0; }
};

// The source's frames, in a frame block like the pump's own block, so the
// copies of the pump and of the peer start on the same alignment.
const CFrameBlock& SourceBytes()
{
    static const CFrameBlock data(StereoFloatTraits(), static_cast<Int64>(kSourceBytes / kFrameSize), false);
    static const bool filled = [] {
        auto* bytes = static_cast<unsigned char*>(data.mData);
        for (size_t i = 0; i < kSourceBytes; ++i)
            bytes[i] = static_cast<unsigned char>(i * 131 + 7);
        return true;
    }();
    (void)filled;
    return data;
}

// One pump of 1 GiB through the chain, made anew; the first block allocates
// the pump's buffer, so allocations are counted from the second.
struct PumpRun {
    Int64 block;
    int64_t layers;
    bool tags;
    long long allocations = 0;

    void operator()()
    {
        const Int64 frames = kTotalBytes / kFrameSize;
        CCountedPtr<CDataPullSocket> chain(new MemorySource(SourceBytes(), tags));
        for (int64_t i = 0; i < layers; ++i)
            chain = CCountedPtr<CDataPullSocket>(new CDataForwardPullSocket(chain));
        CCountedPtr<CDataPumpSocket> pump = chain->CreatePump(CCountedPtr<CDataPushSocket>(new Sink), block, nullptr,
                                                              false, "bench");
        CSocketRequest first(false, 0, block, CFramePointer{});
        pump->Pump(first, 0);
        const long long before = gAllocations.load(std::memory_order_relaxed);
        CSocketRequest request(false, block, frames - block, CFramePointer{});
        benchmark::DoNotOptimize(pump->Pump(request, block));
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
    }
};

void CountAllocations(benchmark::State& state, const PumpRun& run)
{
    const Int64 frames = kTotalBytes / kFrameSize;
    state.counters["allocs_per_block"] =
        static_cast<double>(run.allocations) / (static_cast<double>(state.iterations()) * (frames / run.block - 1));
}

// The same bytes copied from the same buffer into one frame block (allocated
// as the pump allocates its own), block by block.
struct MemcpyRun {
    explicit MemcpyRun(Int64 frames)
        : blockBytes(static_cast<size_t>(frames * kFrameSize)), block(StereoFloatTraits(), frames, false)
    {
    }

    void operator()()
    {
        const auto* data = static_cast<const unsigned char*>(SourceBytes().mData);
        size_t offset = 0;
        for (Int64 done = 0; done < kTotalBytes; done += static_cast<Int64>(blockBytes)) {
            if (offset + blockBytes > kSourceBytes)
                offset = 0;
            std::memcpy(block.mData, data + offset, blockBytes);
            offset += blockBytes;
            benchmark::DoNotOptimize(block.mData);
            benchmark::ClobberMemory();
        }
    }

    size_t blockBytes;
    CFrameBlock block;
};

// The pump and memcpy of the same bytes in the same block size, timed in
// turns (one 1 GiB run of each a turn), so both see the same machine.
void BM_SocketPumpTurns(benchmark::State& state)
{
    SourceBytes();  // made before the clock runs
    PumpRun pump{state.range(0), state.range(1), false};
    MemcpyRun copy(state.range(0));
    {
        PontaroBenchTurns turns(state, static_cast<double>(kTotalBytes));
        for (auto _ : state)
            turns.Turn(pump, copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotalBytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTotalBytes);
    CountAllocations(state, pump);
}

void BM_SocketPumpTagged(benchmark::State& state)
{
    SourceBytes();  // made before the clock runs
    PumpRun pump{state.range(0), state.range(1), true};
    for (auto _ : state)
        pump();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotalBytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTotalBytes);
    CountAllocations(state, pump);
}

// Arguments: block frames, forward sockets (the bare pump shows the chain's share).
BENCHMARK(BM_SocketPumpTurns)
    ->Args({64, 5})
    ->Args({4096, 5})
    ->Args({4096, 0})
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SocketPumpTagged)->Args({64, 5})->Args({4096, 5})->Iterations(8)->Unit(benchmark::kMillisecond);

PONTARO_BENCH_PEER("socket pump, 5 forward sockets, 64-frame blocks vs memcpy",
                   "BM_SocketPumpTurns/64/5/iterations:8/manual_time",
                   "BM_SocketPumpTurns/64/5/iterations:8/manual_time:peer");
PONTARO_BENCH_PEER("socket pump, 5 forward sockets, 4096-frame blocks vs memcpy",
                   "BM_SocketPumpTurns/4096/5/iterations:8/manual_time",
                   "BM_SocketPumpTurns/4096/5/iterations:8/manual_time:peer");
PONTARO_BENCH_PEER("socket pump, no forward socket, 4096-frame blocks vs memcpy",
                   "BM_SocketPumpTurns/4096/0/iterations:8/manual_time",
                   "BM_SocketPumpTurns/4096/0/iterations:8/manual_time:peer");

} // namespace

// The hook's own release, kept out of line so the compiler does not pair
// the replaced operator new with free.
[[gnu::noinline]] static void ReleaseBlock(void* p) noexcept
{
    std::free(p);
}

void* operator new(size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new(size_t size, std::align_val_t alignment)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const size_t a = static_cast<size_t>(alignment);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    ReleaseBlock(p);
}

void operator delete(void* p, size_t) noexcept
{
    ReleaseBlock(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    ReleaseBlock(p);
}

void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    ReleaseBlock(p);
}
