#pragma once

// The H.264 kernel benchmarks' streams and their libavcodec peer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "BenchRateReporter.h"

// A 1920x1080 intra-only stream: frames of testsrc2 through x264 (one
// thread, 8x8 transform, CAVLC unless cabac), made in a temporary folder
// named after prefix ("/tmp/<prefix>-XXXXXX"). Aborts when the tools fail.
std::vector<uint8_t> MakeX264IntraStream(const char* prefix, int frames, bool cabac);
// The same with the x264 options given instead of --keyint 1 (P and B
// streams), at kbps kbit/s.
std::vector<uint8_t> MakeX264Stream(const char* prefix, int frames, bool cabac, const std::string& options,
                                    int kbps = 20000);

// libavcodec's h264 decoder on the stream's access units (split once by the
// parser), one thread, loop filter skipped unless skipLoopFilter is false,
// opened afresh for each iteration. Sets no counters.
void DecodeH264BenchStreamWithLibavcodec(benchmark::State& state, const std::vector<uint8_t>& stream,
                                         bool skipLoopFilter = true);

// The same decoder for benchmarks that time a decode among other work: the
// access units split once, then one whole decode (a fresh decoder, one
// thread) per call.
class CH264BenchLibavcodecDecoder {
public:
    explicit CH264BenchLibavcodecDecoder(const std::vector<uint8_t>& stream);
    ~CH264BenchLibavcodecDecoder();
    CH264BenchLibavcodecDecoder(const CH264BenchLibavcodecDecoder&) = delete;
    CH264BenchLibavcodecDecoder& operator=(const CH264BenchLibavcodecDecoder&) = delete;

    // False when the decoder does not open.
    bool Decode(bool skipLoopFilter);

private:
    std::vector<std::vector<uint8_t>> mUnits;
    struct AVPacket* mPacket = nullptr;
    struct AVFrame* mFrame = nullptr;
};

// The kernel benchmark programs' run: libavcodec quiet, the CPU's features
// read, every benchmark through a rate reporter keeping the given counters,
// then printRatios over the rates. The program's exit status.
int RunH264KernelBenchmarks(int argc, char** argv, std::initializer_list<const char*> counters,
                            const std::function<void(const CBenchRateReporter&)>& printRatios);
