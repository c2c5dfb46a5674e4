// The stream-shape sockets on their hot paths beside the plain code a user
// would otherwise write: the pull endian swapper beside a __builtin_bswap
// loop over the same buffer, and block alignment reading whole aligned blocks
// beside memcpy of the same frames.
#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/decorators/CEndianSwapperPullSocket.h"
#include "portable-core/sockets/decorators/TBlockAlignmentSocket.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

// Each socket benchmark wraps a source in the decorator under test and sends it read requests that
// all target one reused buffer, while its peer does the same byte work with no socket in between.
// Plain gives the sources their stream traits, and At joins a raw buffer to a socket's traits to
// form a request's target. Every benchmark counts its items in frames, so the rates within a pair
// compare directly. The registrations at the end tie the pairs together by benchmark name, so a
// renamed function or changed argument must be carried into them.
constexpr Int64 kBlockFrames = 4096;

CDataTraits Plain(int32_t frameSize)
{
    CDataTraits traits;
    traits.mFrameSize = frameSize;
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    return traits;
}

CFramePointer At(void* data, const CDataTraits& traits)
{
    // The cast limits the assignment to the CDataTraits part of the pointer, which is why mData is
    // set separately. The result refers to the caller's memory and does not own it.
    CFramePointer frames;
    static_cast<CDataTraits&>(frames) = traits;
    frames.mData = data;
    return frames;
}

// Frames that are already in the reader's buffer: the source only counts
// them, so what is measured is the swapper and the socket chain.
class CInPlaceSource : public CDataPullSocket {
public:
    explicit CInPlaceSource(int32_t frameSize) { static_cast<CDataTraits&>(*this) = Plain(frameSize); }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        // Reports the full request as delivered without writing to the buffer, so each iteration
        // starts from the bytes the previous one left there.
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }
};

// A stored stream copied out on every read.
class CStoreSource : public CDataPullSocket {
public:
    CStoreSource(Int64 frames, int32_t frameSize) : mStore(frames * frameSize, 0x5A)
    {
        static_cast<CDataTraits&>(*this) = Plain(frameSize);
    }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        // No running position is kept: a sequential request is served from the start of the store.
        // For other requests position plus length must stay within the store, since nothing is
        // clamped here.
        const Int64 p = request.mPosition == kSequential ? 0 : request.mPosition;
        std::memcpy(request.mBuffer.mData, mStore.data() + p * mFrameSize, request.mRequested * mFrameSize);
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }
    std::vector<unsigned char> mStore;
};

template <class Word>
void PlainSwap(Word* words, Int64 count)
{
    // Word must be 2 or 4 bytes wide, as every size other than 2 takes the 32-bit swap. The choice
    // is made at compile time, so the loop carries no branch for it.
    for (Int64 i = 0; i < count; ++i) {
        if constexpr (sizeof(Word) == 2)
            words[i] = __builtin_bswap16(words[i]);
        else
            words[i] = __builtin_bswap32(words[i]);
    }
}

void BM_PullSwapper(benchmark::State& state)
{
    const int32_t size = static_cast<int32_t>(state.range(0));
    std::vector<unsigned char> buffer(kBlockFrames * size, 0x12);
    CEndianSwapperPullSocket swapper(CCountedPtr<CDataPullSocket>(new CInPlaceSource(size)));
    for (auto _ : state) {
        // Building the request inside the loop makes its cost part of the measurement, as it would
        // be for a real reader.
        CSocketReadRequest request(kSequential, kBlockFrames, At(buffer.data(), swapper));
        benchmark::DoNotOptimize(swapper.Read(request));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlockFrames);
}

void BM_PlainBswapLoop(benchmark::State& state)
{
    const int32_t size = static_cast<int32_t>(state.range(0));
    std::vector<unsigned char> buffer(kBlockFrames * size, 0x12);
    for (auto _ : state) {
        // The width is tested once per pass over the buffer, not once per frame.
        if (size == 2)
            PlainSwap(reinterpret_cast<uint16_t*>(buffer.data()), kBlockFrames);
        else
            PlainSwap(reinterpret_cast<uint32_t*>(buffer.data()), kBlockFrames);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlockFrames);
}

// Reads of 16 aligned blocks of 1024 4-byte frames, through the store.
constexpr Int64 kAlignBlock = 1024;
constexpr Int64 kReadFrames = 16 * kAlignBlock;
// A read is 16 * 1024 = 16384 frames and the store holds 262144, so 16 reads make one lap.
constexpr Int64 kStoreFrames = 16 * kReadFrames;

void BM_BlockAlignmentWholeBlocks(benchmark::State& state)
{
    std::vector<unsigned char> buffer(kReadFrames * 4);
    TBlockAlignmentSocket<CDataForwardPullSocket> aligned(
        CCountedPtr<CDataPullSocket>(new CStoreSource(kStoreFrames, 4)), kAlignBlock);
    Int64 position = 0;
    for (auto _ : state) {
        CSocketReadRequest request(position, kReadFrames, At(buffer.data(), aligned));
        benchmark::DoNotOptimize(aligned.Read(request));
        benchmark::ClobberMemory();
        // Position stays a multiple of 16384, hence of the 1024-frame block, so each read begins
        // and ends on a block boundary. The last read of a lap starts at 245760 and ends exactly
        // at the store's end, then the remainder brings position back to 0.
        position = (position + kReadFrames) % kStoreFrames;
    }
    state.SetItemsProcessed(state.iterations() * kReadFrames);
}

void BM_MemcpyFrames(benchmark::State& state)
{
    std::vector<unsigned char> store(kStoreFrames * 4, 0x5A);
    std::vector<unsigned char> buffer(kReadFrames * 4);
    Int64 position = 0;
    for (auto _ : state) {
        // Same read size, store size and stepping as the socket benchmark, so both walk memory in
        // the same pattern.
        std::memcpy(buffer.data(), store.data() + position * 4, kReadFrames * 4);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        position = (position + kReadFrames) % kStoreFrames;
    }
    state.SetItemsProcessed(state.iterations() * kReadFrames);
}

} // namespace

BENCHMARK(BM_PullSwapper)->Arg(2)->Arg(4);
BENCHMARK(BM_PlainBswapLoop)->Arg(2)->Arg(4);
BENCHMARK(BM_BlockAlignmentWholeBlocks);
BENCHMARK(BM_MemcpyFrames);

// The names must equal those the benchmark library generates, which are the function name followed
// by "/" and the argument, hence "/2" for Arg(2).
PONTARO_BENCH_PEER("pull endian swapper, 4096 2-byte frames, vs a plain __builtin_bswap16 loop", "BM_PullSwapper/2",
                   "BM_PlainBswapLoop/2");
PONTARO_BENCH_PEER("pull endian swapper, 4096 4-byte frames, vs a plain __builtin_bswap32 loop", "BM_PullSwapper/4",
                   "BM_PlainBswapLoop/4");
PONTARO_BENCH_PEER("block alignment, whole aligned blocks, vs memcpy of the same frames",
                   "BM_BlockAlignmentWholeBlocks", "BM_MemcpyFrames");
