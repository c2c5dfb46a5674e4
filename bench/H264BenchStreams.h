#pragma once

// The H.264 kernel benchmarks' streams and their libavcodec peer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "BenchRateReporter.h"
#include "BenchTurns.h"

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
// opened once before timing and flushed after each decode. Sets no counters.
void DecodeH264BenchStreamWithLibavcodec(benchmark::State& state, const std::vector<uint8_t>& stream,
                                         bool skipLoopFilter = true);

// The same decoder as an object, for benchmarks that time ours and
// libavcodec taking turns in the same iterations (both then see the same
// load on the shared host).
struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
class CH264BenchLibavcodec {
public:
    explicit CH264BenchLibavcodec(const std::vector<uint8_t>& stream, bool skipLoopFilter = true);
    ~CH264BenchLibavcodec();
    CH264BenchLibavcodec(const CH264BenchLibavcodec&) = delete;
    CH264BenchLibavcodec& operator=(const CH264BenchLibavcodec&) = delete;

    // One decode of every access unit, with the loop filter as constructed or
    // as asked; false when the decoder did not open. The decoder of each
    // setting is opened at its first decode (call one untimed first) and
    // flushed after each, so that a timed decode opens and allocates nothing.
    bool Decode() { return Decode(mSkipLoopFilter); }
    bool Decode(bool skipLoopFilter);
    // The same, its wall time in seconds.
    double TimedDecode(bool& ok);

private:
    const AVCodec* mCodec;
    bool mSkipLoopFilter;
    std::vector<std::vector<uint8_t>> mUnits;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    AVCodecContext* mContexts[2] = {};  // loop filter applied, skipped
    bool mOpenFailed[2] = {};
};

// The iterations of a benchmark of ours: decodeOurs(error) answers the
// seconds ours took, or a negative value with error set; with a peer, its
// decode of the same stream goes before or after ours in every iteration,
// in turns. The totals of both sides are added to oursTotal and peerTotal.
template <class DecodeOurs>
void RunH264BenchIterations(benchmark::State& state, CH264BenchLibavcodec* peer, DecodeOurs&& decodeOurs,
                            double& oursTotal, double& peerTotal)
{
    std::string error;
    if (peer && !peer->Decode())
        state.SkipWithError("avcodec_open2");
    // With a peer, ours goes first in even iterations and the peer in odd
    // ones, as in bench/BenchTurns.h: neither side always finds the caches
    // warm from the other.
    bool peerFirst = false;
    auto peerTurn = [&] {
        bool opened;
        peerTotal += peer->TimedDecode(opened);
        if (!opened)
            state.SkipWithError("avcodec_open2");
    };
    for (auto _ : state) {
        if (peer && peerFirst)
            peerTurn();
        double seconds = decodeOurs(error);
        if (seconds < 0) {
            state.SkipWithError(error.c_str());
            seconds = 0;
        }
        state.SetIterationTime(seconds);
        oursTotal += seconds;
        if (peer && !peerFirst)
            peerTurn();
        peerFirst = !peerFirst;
    }
}

// Ours and the peer in turns within every iteration, the one that goes first
// alternating (bench/BenchTurns.h): oursSeconds(error) answers the seconds
// one pass of ours took, or a negative value with error set; the peer
// decodes its whole stream each turn. oursItems and peerItems: what a turn
// of each side counts (macroblocks, frames); the run's "rate_ratio" is our
// rate over the peer's. The peer is opened by an untimed decode first.
template <class OursSeconds>
void RunH264BenchTurns(benchmark::State& state, CH264BenchLibavcodec& peer, double oursItems, double peerItems,
                       OursSeconds&& oursSeconds)
{
    if (!peer.Decode()) {
        state.SkipWithError("avcodec_open2");
        return;
    }
    std::string error;
    CBenchTurns turns(state, oursItems, peerItems);
    for (auto _ : state)
        turns.TurnTimedBy(
            [&] {
                const double seconds = oursSeconds(error);
                if (seconds >= 0)
                    return seconds;
                state.SkipWithError(error.c_str());
                return 0.0;
            },
            [&] {
                bool opened;
                const double seconds = peer.TimedDecode(opened);
                if (!opened)
                    state.SkipWithError("avcodec_open2");
                return seconds;
            });
}

// The ratios of the rows in turns (names ending in "_Turns") as one line
// each; true for such a name, so that a program's other ratio lines can
// leave them out.
bool IsH264BenchTurnsRow(const std::string& name);
void PrintH264BenchTurns(const CBenchRateReporter& reporter, const char* peerLabel);

// The kernel benchmark programs' run: libavcodec quiet, the CPU's features
// read, every benchmark through a rate reporter keeping the given counters,
// then printRatios over the rates. The program's exit status.
int RunH264KernelBenchmarks(int argc, char** argv, std::initializer_list<const char*> counters,
                            const std::function<void(const CBenchRateReporter&)>& printRatios);
