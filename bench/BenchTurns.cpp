#include "BenchTurns.h"

#include <algorithm>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

CBenchTurns::~CBenchTurns()
{
    if (mOurs.empty() || mItems <= 0)
        return;
    std::vector<double> ratios;
    for (size_t i = 0; i < mOurs.size(); ++i)
        if (mOurs[i] > 0)
            ratios.push_back(mPeer[i] / mOurs[i]);
    mState.counters["ours_per_second"] = mItems / Median(mOurs);
    mState.counters["peer_per_second"] = mItems / Median(mPeer);
    if (!ratios.empty())
        mState.counters["rate_ratio"] = Median(ratios);
}
