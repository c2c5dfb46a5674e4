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

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <time.h>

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

    // The same, each side answering the seconds it took (for a side that
    // times part of its work only).
    template <class Ours, class Peer>
    void TurnTimedBy(Ours&& ours, Peer&& peer)
    {
        double o;
        double p;
        if (mPeerFirst) {
            p = peer();
            o = ours();
        } else {
            o = ours();
            p = peer();
        }
        mPeerFirst = !mPeerFirst;
        Record(o, p);
        mState.SetIterationTime(o);
    }

    // A turn whose two sides the caller timed itself (in seconds), for work
    // that cannot be run as two calls one after the other, such as a peer
    // interleaved with a window of another process's CPU.
    void TurnOf(double oursSeconds, double peerSeconds)
    {
        Record(oursSeconds, peerSeconds);
        mState.SetIterationTime(oursSeconds);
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

// The calling thread's CPU time in seconds: a turn on one thread timed by it
// leaves out the time the thread waited for a core, which on a host with
// more runnable threads than cores falls mostly on the longer side.
inline double PontaroBenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One call of ours and one of the peer, timed in turns of `calls` calls of
// each side an iteration (the item: one call), by the thread's CPU time.
// Register with UseManualTime().
template <class Ours, class Peer>
void PontaroBenchCallsInTurns(benchmark::State& state, int calls, Ours&& ours, Peer&& peer)
{
    PontaroBenchTurns turns(state, calls);
    const auto side = [calls](auto& call) {
        const double start = PontaroBenchThreadSeconds();
        for (int i = 0; i < calls; ++i)
            call();
        return PontaroBenchThreadSeconds() - start;
    };
    for (auto _ : state)
        turns.TurnTimedBy([&] { return side(ours); }, [&] { return side(peer); });
}

// The same as PontaroBenchCallsInTurns on `threads` threads at once, all on
// the same side in a turn, timed from the turn's start to the last thread's
// end (the item: one call on any thread, so the figure per item is the
// threads' aggregate). The same threads serve every turn, so what a thread
// keeps of its own (an allocator's or a pool's per-thread cache) carries
// from turn to turn as on a long-lived thread.
template <class Ours, class Peer>
void PontaroBenchThreadsInTurns(benchmark::State& state, int threads, int calls, Ours&& ours, Peer&& peer)
{
    enum Side { kOurs, kPeer, kStop };
    std::atomic<int> turn{0};
    std::atomic<int> side{kOurs};
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int seen = 0;;) {
                int now;
                while ((now = turn.load(std::memory_order_acquire)) == seen)
                    std::this_thread::yield();
                seen = now;
                const int which = side.load(std::memory_order_relaxed);
                if (which == kStop)
                    return;
                for (int i = 0; i < calls; ++i) {
                    if (which == kOurs)
                        ours();
                    else
                        peer();
                }
                finished.fetch_add(1, std::memory_order_acq_rel);
            }
        });
    const auto run = [&](int which) {
        finished.store(0, std::memory_order_relaxed);
        side.store(which, std::memory_order_relaxed);
        const auto start = std::chrono::steady_clock::now();
        turn.fetch_add(1, std::memory_order_release);
        while (finished.load(std::memory_order_acquire) != threads)
            std::this_thread::yield();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    {
        PontaroBenchTurns turns(state, static_cast<double>(threads) * calls);
        for (auto _ : state)
            turns.TurnTimedBy([&] { return run(kOurs); }, [&] { return run(kPeer); });
    }
    side.store(kStop, std::memory_order_relaxed);
    turn.fetch_add(1, std::memory_order_release);
    for (std::thread& worker : workers)
        worker.join();
}
