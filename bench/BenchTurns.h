#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// Our decode and the peer's timed in turns on the same work within every
// iteration (which one goes first alternates), so that both see the same
// moment of a shared, busy machine. The iteration's manual time is ours; on
// destruction the run gets the counters "ours_per_second" and
// "peer_per_second" (items over each side's median turn) and "rate_ratio",
// the median of the turn-by-turn ratios of the peer's time to ours (our
// rate over the peer's: above 1, ours is faster). Register with UseManualTime().
class CBenchTurns {
public:
    // items: what one turn of either side decodes (frames, pictures).
    CBenchTurns(benchmark::State& state, double items) : CBenchTurns(state, items, items) {}
    // The same where the two sides' turns count different items (our P
    // macroblocks against the peer's whole stream): the rate ratio is then
    // of oursItems and peerItems over each turn's times.
    CBenchTurns(benchmark::State& state, double oursItems, double peerItems)
        : mState(state), mOursItems(oursItems), mPeerItems(peerItems)
    {
    }
    ~CBenchTurns();
    CBenchTurns(const CBenchTurns&) = delete;
    CBenchTurns& operator=(const CBenchTurns&) = delete;

    template <class Ours, class Peer>
    void Turn(Ours&& ours, Peer&& peer)
    {
        TurnTimedBy([&] { return SecondsOf(ours); }, [&] { return SecondsOf(peer); });
    }

    // The same, each side answering the seconds it took (for a side that
    // times part of its work only).
    template <class Ours, class Peer>
    void TurnTimedBy(Ours&& ours, Peer&& peer)
    {
        // Ours first in even turns, the peer first in odd ones.
        const bool peerFirst = (mTurns.size() & 1) != 0;
        Seconds turn{};
        if (peerFirst)
            turn.peer = peer();
        turn.ours = ours();
        if (!peerFirst)
            turn.peer = peer();
        mTurns.push_back(turn);
        mState.SetIterationTime(turn.ours);
    }

private:
    struct Seconds {
        double ours;
        double peer;
    };

    template <class F>
    static double SecondsOf(F& f)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    benchmark::State& mState;
    double mOursItems;
    double mPeerItems;
    std::vector<Seconds> mTurns;
};

// Each side of a pair doing its work often enough in a turn (about 0.2 ms,
// far above the clock's resolution), in turns within every iteration; items:
// what one call of either side does. The counter "rate_ratio" is our rate
// over the peer's.
template <class Ours, class Peer>
void CBenchRepeatsInTurns(benchmark::State& state, double items, Ours&& ours, Peer&& peer)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 16; ++i)
        ours();
    const double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 16;
    const int repeats = std::max(1, static_cast<int>(2e-4 / std::max(once, 1e-9)));
    CBenchTurns turns(state, items * repeats);
    for (auto _ : state)
        turns.Turn(
            [&] {
                for (int i = 0; i < repeats; ++i)
                    ours();
            },
            [&] {
                for (int i = 0; i < repeats; ++i)
                    peer();
            });
}
