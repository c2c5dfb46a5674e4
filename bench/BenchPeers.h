#pragma once

// Every benchmark program measures our code beside a named peer in the same
// run. A program declares its pairs by the full run names that Google
// Benchmark prints ("BM_Ours/1048576", "BM_Peer/threads:4"); after the run it
// prints, for each pair whose two runs both ran, their times per item and the
// ratio ours / peer (below 1: ours is faster).
//
// The time per item is taken from the "items_per_second" counter when both
// runs set one (aggregate throughput for threaded runs), otherwise from the
// real (or manual) time per iteration.
//
// A pair timed as two separate benchmarks is then run again in turns: short
// runs (0.1 s) of ours and of the peer, one after the other, which goes first
// alternating, five turns unless "--turns=N" says otherwise; the printed
// ratio is the median of the turn-by-turn ratios, marked "(turns)". A pair
// whose side took over 3 s a run keeps the ratio of the medians, "(apart)".
//
// Lines of the form "ratio<TAB>case<TAB>value" close the output, for
// bench/ratio-table.sh.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#define PONTARO_BENCH_PEER_JOIN2(a, b) a##b
#define PONTARO_BENCH_PEER_JOIN(a, b) PONTARO_BENCH_PEER_JOIN2(a, b)

// case: the row's text in the ratio table, e.g. "CRC-32/MPEG-2 of 1 MiB vs zlib crc32".
#define PONTARO_BENCH_PEER(caseText, ours, peer) \
    static const int PONTARO_BENCH_PEER_JOIN(kBenchPeer, __LINE__) = PontaroBenchPeer(caseText, ours, peer)

int PontaroBenchPeer(const char* caseText, const char* ours, const char* peer);

// Ours and the peer timed in turns within the same iterations, so that both
// see the same machine (on a shared host, runs minutes apart do not). Each
// iteration times one turn of each, the one that goes first alternating; the
// run's manual time is ours. The run then carries "ours_ns" and "peer_ns",
// the medians of the turns per item, and "turn_ratio", the median of the
// ratios of the two turns of each iteration (each pair saw the same moment
// of the machine). The ratio table reads the peer as the run
// "<run name>:peer" (declare the pair with that name; the run needs
// UseManualTime()), whose figure is ours over turn_ratio, so the printed
// ratio is the median turn ratio.
class PontaroBenchTurns {
public:
    // items: what one turn of either side handles (frames, bytes, calls).
    PontaroBenchTurns(benchmark::State& state, double items) : mState(state), mItems(items) {}
    ~PontaroBenchTurns();

    template <class Ours, class Peer>
    void Turn(Ours&& ours, Peer&& peer)
    {
        double o;
        double p;
        if (mPeerFirst) {
            p = Timed(peer);
            o = Timed(ours);
        } else {
            o = Timed(ours);
            p = Timed(peer);
        }
        mPeerFirst = !mPeerFirst;
        Record(o, p);
        mState.SetIterationTime(o);
    }

private:
    template <class F>
    static double Timed(F& f)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void Record(double ours, double peer)
    {
        mOurs.push_back(ours);
        mPeer.push_back(peer);
    }

    benchmark::State& mState;
    double mItems;
    bool mPeerFirst = false;
    // Seconds per turn, kept for the medians.
    std::vector<double> mOurs;
    std::vector<double> mPeer;
};
