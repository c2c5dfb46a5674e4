// Frames per second of the Sorrel reader client on a generated 1080p60 YUY2
// stream with 48 kHz audio, read in 5 MiB spans and parsed in 0x8000-byte
// pieces, beside a plain copy of the same bytes (the floor: no common
// library reads this format).
#include "BenchPeers.h"

#include "engine/manager/KTAVManager.h"
#include "engine/usb/KTAVSorrelRTReaderClient.h"
#include "engine/usb/KX200_Parser.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/testing/KTAVSorrelRTReaderClientTesting.h"
#include "tests/support/SorrelClient1080p60.h"
#include "tests/support/SorrelNullTransport.h"
#include "tests/support/SorrelStreamGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Frames generated into the stream for one pass; the plain copy also uses this as its item count
// per iteration.
constexpr int kFrames = 8;
// 32768 * 160 = 5,242,880 bytes, so a full read holds exactly 160 pieces of 0x8000.
constexpr size_t kReadBytes = 0x8000 * 160;

const std::vector<uint8_t>& Stream()
{
    // Built on the first call and kept, so both benchmarks work on identical bytes and generation
    // happens once.
    static const std::vector<uint8_t> stream = [] {
        SorrelStreamGenerator generator(SorrelStreamGenerator::Format{});
        generator.AppendFrames(kFrames);
        return generator.GetStream();
    }();
    return stream;
}

void BM_SorrelReaderClient1080p60(benchmark::State& state)
{
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    KX200_ChipContext context(std::make_shared<SorrelNullTransport>());
    KX200_ResetParseState(context);
    KTAVSorrelRTReaderClient client(&context, static_cast<int32_t>(kReadBytes));
    SetSorrelClient1080p60(client, "bench");
    // Atomic so that deliveries may come from another thread; relaxed order is enough because only
    // the total matters.
    std::atomic<int64_t> frames{0};
    client.mDeliverer = [&frames](const KTAVMediaBufferPtr& buffer) {
        if (buffer->GetMediaType() == KTAVMediaTypeVideo)
            frames.fetch_add(1, std::memory_order_relaxed);
    };

    // A mutable copy, since the client is handed a non-const pointer; the shared stream stays as
    // generated for the other benchmark.
    std::vector<uint8_t> stream = Stream();
    for (auto _ : state) {
        // The last span is whatever remains: 12 MiB would go in as 5, 5 and 2 MiB. The carry
        // starts at zero for each span.
        for (size_t at = 0; at < stream.size(); at += kReadBytes) {
            int32_t carry = 0;
            const size_t length = std::min(kReadBytes, stream.size() - at);
            client.AddReadData(stream.data() + at, static_cast<int32_t>(length), &carry);
        }
        // Inside the timed loop, so the drain's time is charged to the iteration that fed the
        // data.
        KTAVSorrelRTReaderClientTesting::DrainParserQueue(client);
    }
    // The first frames after a reset only teach the parser the field order.
    state.SetItemsProcessed(frames.load());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void BM_PlainCopy1080p60(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream();
    // One picture of 4,147,200 bytes, overwritten by each chunk; chunks are cut by size, not at
    // frame boundaries.
    std::vector<uint8_t> frame(1920 * 1080 * 2);
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += frame.size()) {
            const size_t length = std::min(frame.size(), stream.size() - at);
            std::memcpy(frame.data(), stream.data() + at, length);
            benchmark::ClobberMemory();
        }
    }
    // Counts the stream's 8 frames per pass, not the chunks copied, to keep items comparable with
    // the reader's.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

} // namespace

// Wall-clock time sets the rates, and it adds the "/real_time" suffix that the peer entry below
// must spell out.
BENCHMARK(BM_SorrelReaderClient1080p60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopy1080p60)->Unit(benchmark::kMillisecond)->UseRealTime();

PONTARO_BENCH_PEER("Sorrel reader client, 1080p60 YUY2 frames vs plain copy of the stream",
                   "BM_SorrelReaderClient1080p60/real_time", "BM_PlainCopy1080p60/real_time");
