/*
 * Stores offsets as runs positioned from the first sample ever appended, so DropFront only
 * advances mBase and lookups add it back.
 */
#include "engine/containers/MP4CompositionOffsets.h"

#include <algorithm>

void MP4CompositionOffsets::Append(uint64_t count, int32_t offset) {
    if (count == 0) return;
    if (mRuns.empty() || mRuns.back().offset != offset) mRuns.push_back({mEnd, offset});
    mEnd += count;
}

int32_t MP4CompositionOffsets::operator[](uint64_t index) const {
    const uint64_t sample = mBase + index;
    // With runs starting at 0 and 5, sample 4 stops at the second run and takes the one before.
    auto after = std::upper_bound(mRuns.begin(), mRuns.end(), sample,
                                  [](uint64_t s, const Run& run) { return s < run.first; });
    return after == mRuns.begin() ? 0 : (after - 1)->offset;
}

void MP4CompositionOffsets::DropFront(uint64_t count) {
    mBase = std::min(mEnd, mBase + count);
    while (mRuns.size() > 1 && mRuns[1].first <= mBase) mRuns.pop_front();
    if (mBase == mEnd) clear();
}

void MP4CompositionOffsets::clear() {
    mRuns.clear();
    mBase = 0;
    mEnd = 0;
}
