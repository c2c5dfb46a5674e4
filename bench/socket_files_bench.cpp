// Ten minutes of 48 kHz stereo 16-bit sound written as a WAV file in 20 ms
// blocks through the WAV writer over a C library file socket, with and
// without a header rewrite and flush after each write, beside fwrite of the
// same header and blocks to the same kind of file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchPeers.h"

#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/endpoints/CDataFILESocket.h"
#include "portable-core/sockets/endpoints/CWAVSoundOutputSocket.h"
#include "portable-core/sound/CSampleType.h"

namespace {

// Times writing the same blocks to a temporary file through the WAV writer and through plain
// fwrite. WriteWav() serves both writer variants, which differ only in the flush flag. Every
// iteration creates and finishes a complete file, so opening, header work and closing are all part
// of the time.
constexpr int kRate = 48000;
constexpr int kChannels = 2;
// Two channels of two bytes each; this must follow any change to the sample type or channel count.
constexpr int kFrameBytes = 4;
constexpr Int64 kBlockFrames = 960;
// 28,800,000 frames / 960 gives 30,000 blocks, or 115,200,000 bytes of sound per file.
constexpr Int64 kBlocks = 10 * 60 * kRate / kBlockFrames;

std::string BenchPath()
{
    // The process ID keeps runs in parallel processes from writing to the same file.
    return "/tmp/pontaro-socket-files-bench-" + std::to_string(::getpid()) + ".wav";
}

const std::vector<char>& Block()
{
    static const std::vector<char> block = [] {
        std::vector<char> b(static_cast<size_t>(kBlockFrames * kFrameBytes));
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>(i * 31);
        return b;
    }();
    return block;
}

void WriteWav(benchmark::State& state, bool flushEachWrite)
{
    const std::string path = BenchPath();
    const std::vector<char>& block = Block();
    for (auto _ : state) {
        // The "w+" mode truncates, so each iteration starts from an empty file.
        CCountedPtr<CDataPushSocket> file(new CDataFILESocket(path.c_str(), "w+b", 1));
        CCountedPtr<CWAVSoundOutputSocket> writer(
            new CWAVSoundOutputSocket(file, CSoundTraits(kSampleType16, kChannels, kRate), flushEachWrite));
        CFramePointer frames;
        static_cast<CDataTraits&>(frames) = static_cast<const CDataTraits&>(*writer);
        // The frame pointer takes a mutable address, hence the cast; the block is shared and must
        // not be modified.
        frames.mData = const_cast<char*>(block.data());
        for (Int64 i = 0; i < kBlocks; ++i) {
            CSocketWriteRequest request(kSequential, kBlockFrames, frames);
            writer->Write(request);
        }
        // Released inside the loop so that this work is timed.
        writer = nullptr;  // the final header and flush
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * kBlocks * kBlockFrames * kFrameBytes);
    state.SetItemsProcessed(state.iterations() * kBlocks);
}

void BM_WavWriter(benchmark::State& state)
{
    WriteWav(state, false);
}

void BM_WavWriterFlushEachWrite(benchmark::State& state)
{
    WriteWav(state, true);
}

void BM_Fwrite(benchmark::State& state)
{
    const std::string path = BenchPath();
    const std::vector<char>& block = Block();
    // A placeholder of 44 zero bytes: only the amount written matters here.
    const std::vector<char> header(44, 0);
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "w+b");
        std::fwrite(header.data(), 1, header.size(), file);
        for (Int64 i = 0; i < kBlocks; ++i)
            std::fwrite(block.data(), kFrameBytes, kBlockFrames, file);
        // Returns to the start to write the header a second time, once the blocks are out.
        std::fseek(file, 0, SEEK_SET);
        std::fwrite(header.data(), 1, header.size(), file);
        std::fclose(file);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * kBlocks * kBlockFrames * kFrameBytes);
    state.SetItemsProcessed(state.iterations() * kBlocks);
}

}  // namespace

// MinTime adds "/min_time:2.000" to the benchmark's name, so changing it means updating the peer
// entries too.
BENCHMARK(BM_WavWriter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WavWriterFlushEachWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Fwrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

PONTARO_BENCH_PEER("10 min of 48 kHz stereo WAV vs fwrite", "BM_WavWriter/min_time:2.000",
                   "BM_Fwrite/min_time:2.000");
PONTARO_BENCH_PEER("10 min of 48 kHz stereo WAV, flush each write, vs fwrite",
                   "BM_WavWriterFlushEachWrite/min_time:2.000", "BM_Fwrite/min_time:2.000");
