#pragma once

// Helpers of the gain-kernel tests: a record with the callers' limiter
// settings, sample runs, and a direct call of one table entry.

#include <cstdint>
#include <cstring>
#include <vector>

#include "portable-core/sound/SoundLoopsKernelTable.h"
#include "portable-core/sound/SoundLoopsRecords.h"

namespace sound_test {

inline SoundLoopsContext GainRecord(int channels, double gain, double step, int sampleType = kSoundLoopsSampleFloat,
                                    int flags = 0, double threshold = 0.5, double knee = 2.0)
{
    SoundLoopsContext r{};
    for (int c = 0; c < 8; ++c) {
        r.mGain[c] = gain;
        r.mStep[c] = step;
    }
    r.mThreshold = threshold;
    r.mKnee = knee;
    r.mLimiterConstant = 1.0;
    r.mChannelCount = channels;
    r.mSampleType = sampleType;
    r.mFlags = flags;
    return r;
}

// Calls the level-3 kernel of entry on the record for frames of the buffers.
inline void CallEntry(int entry, SoundLoopsContext& r, void* destination, int frames, const void* source = nullptr)
{
    r.mDestination = destination;
    r.mSource = source;
    r.mFrameCount = frames;
    SoundLoopsKernelTable[entry].mLevel[3](&r);
}

inline int GeneralEntry(int channels, int variant) { return 24 * (channels + 3) + variant; }
inline int Vector8Entry(int variant) { return 48 + variant; }
inline int Vector4Entry(int variant) { return 72 + variant; }

inline uint16_t Swap(int16_t v) { return __builtin_bswap16(static_cast<uint16_t>(v)); }

}  // namespace sound_test
