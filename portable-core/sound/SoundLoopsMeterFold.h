#pragma once

#include <cstdint>
#include <cstring>

#include "portable-core/sound/SoundLoopsRecords.h"

// The lane bookkeeping every measuring variant shares: which of the 8 lanes of
// a vector belong to which channel, and the per-row and final folds. Results
// beyond the channel count are 0.

namespace soundloops {

// The lanes of channel c for n channels: first lane, spacing, count (0 when
// the channel has none).
struct MeterLanes {
    int first, spacing, count;
};

inline MeterLanes LanesOf(int n, int c)
{
    if (c < 0 || c >= 8 || c >= n)
        return {0, 1, 0};
    switch (n) {
    case 1: return {0, 1, 8};
    case 2: return {c, 2, 4};
    case 3: return {c, 3, 2};
    case 4: return {c, 4, 2};
    default: return {c, 1, 1};
    }
}

struct MeterTotals {
    int16_t rowMaximum[8] = {};
    int16_t total[8] = {};

    // Folds one row's lane clip counts into the channels.
    void EndRow(int n, const int16_t laneClips[8])
    {
        for (int c = 0; c < 8; ++c) {
            const MeterLanes l = LanesOf(n, c);
            if (l.count == 0)
                continue;
            int16_t row = 0;
            for (int i = 0; i < l.count; ++i)
                row = static_cast<int16_t>(row + laneClips[l.first + i * l.spacing]);
            total[c] = static_cast<int16_t>(total[c] + row);
            if (row > rowMaximum[c])
                rowMaximum[c] = row;
        }
    }
};

inline float PeakMax(float peak, float a) { return peak > a ? peak : a; }

// Float results: peaks are the largest lane magnitude, sums the lane sums in
// lane order.
inline void FinishFloat(SoundLoopsMeterContext* r, const float peak[8], const float squares[8], const MeterTotals& t)
{
    for (int c = 0; c < 8; ++c) {
        const MeterLanes l = LanesOf(r->mChannelCount, c);
        float p = 0.0f, s = 0.0f;
        for (int i = 0; i < l.count; ++i) {
            p = i == 0 ? peak[l.first] : PeakMax(p, peak[l.first + i * l.spacing]);
            s = s + squares[l.first + i * l.spacing];
        }
        r->mPeak[c] = p;
        r->mSumOfSquares[c] = s;
    }
    std::memcpy(r->mRowClipMaximum, t.rowMaximum, sizeof t.rowMaximum);
    std::memcpy(r->mClipTotal, t.total, sizeof t.total);
}

// 16-bit results: peak from the smallest and largest sample on the full scale
// 1.0, sums scaled by 2^-30 (1 + 2^-21).
inline void FinishShort(SoundLoopsMeterContext* r, const int16_t smallest[8], const int16_t largest[8],
                        const float squares[8], const MeterTotals& t)
{
    for (int c = 0; c < 8; ++c) {
        const MeterLanes l = LanesOf(r->mChannelCount, c);
        int lo = 0, hi = 0;
        float s = 0.0f;
        for (int i = 0; i < l.count; ++i) {
            const int j = l.first + i * l.spacing;
            lo = smallest[j] < lo ? smallest[j] : lo;
            hi = largest[j] > hi ? largest[j] : hi;
            s = s + squares[j];
        }
        const double a = -lo * (1.0 / 32768.0), b = hi * (1.0 / 32767.0);
        r->mPeak[c] = l.count == 0 ? 0.0f : static_cast<float>(a > b ? a : b);
        r->mSumOfSquares[c] = l.count == 0 ? 0.0f : s * 9.313230187046884e-10f;
    }
    std::memcpy(r->mRowClipMaximum, t.rowMaximum, sizeof t.rowMaximum);
    std::memcpy(r->mClipTotal, t.total, sizeof t.total);
}

// Bytes of one vector and of the last one read: a stride shorter than the
// vector ends the call with a partial load, so nothing past the last frame is
// read.
inline int LastVectorBytes(int vectorBytes, int32_t stride)
{
    return stride > 0 && stride < vectorBytes ? stride : vectorBytes;
}

}  // namespace soundloops
