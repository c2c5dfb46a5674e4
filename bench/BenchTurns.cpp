/*
 * Turns the seconds recorded for each turn into the run's counters when the turns object is
 * destroyed, using medians so that a few disturbed turns hardly matter.
 */
#include "BenchTurns.h"

#include <algorithm>

namespace {

// Needs at least one value; an even count averages the middle two: 9, 1, 4, 2 gives 3.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

CBenchTurns::~CBenchTurns()
{
    if (mTurns.empty() || mOursItems <= 0 || mPeerItems <= 0)
        return;
    std::vector<double> ours, peer, ratios;
    for (const Seconds& turn : mTurns) {
        ours.push_back(turn.ours);
        peer.push_back(turn.peer);
        if (turn.ours > 0)
            ratios.push_back(turn.peer / turn.ours * mOursItems / mPeerItems);
    }
    mState.counters["ours_per_second"] = mOursItems / Median(ours);
    mState.counters["peer_per_second"] = mPeerItems / Median(peer);
    if (!ratios.empty())
        mState.counters["rate_ratio"] = Median(ratios);
}
