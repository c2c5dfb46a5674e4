#pragma once

#include <array>
#include <cstdint>

#include "portable-core/sound/SoundLoopsRecords.h"

// The one table through which every sound sample-loop kernel is reached: 314
// entries of four slots, one per processor level, of which only level 3 is
// filled. Entries 0-287 are the automatic-gain section (12 blocks of 24
// variants), 288-313 the one-entry kernels. Each level-3 slot picks its
// scalar or SIMD variant from the processor feature word on every call.

using SoundLoopsKernel = void (*)(void* record);

struct SoundLoopsKernelEntry {
    SoundLoopsKernel mLevel[4];
};

constexpr int kSoundLoopsKernelCount = 314;
constexpr int kSoundLoopsGainEntryCount = 288;

enum SoundLoopsEntry : int {
    kSoundLoopsDeinterleaveEntry = 288,
    kSoundLoopsInterleaveEntry = 289,
    kSoundLoopsMixdownEntry = 290,
    kSoundLoopsReplicateEntry = 291,
    kSoundLoopsMeasureFloatAlignedEntry = 292,
    kSoundLoopsMeasureFloatEntry = 293,
    kSoundLoopsMeasureInt16AlignedEntry = 294,
    kSoundLoopsMeasureSwappedInt16AlignedEntry = 295,
    kSoundLoopsMeasureInt16Entry = 296,
    kSoundLoopsMeasureSwappedInt16Entry = 297,
    kSoundLoopsDotProductFloatMonoEntry = 298,
    kSoundLoopsDotProductFloatStereoEntry = 299,
    kSoundLoopsDotProductInt16MonoEntry = 300,
    kSoundLoopsDotProductInt16StereoEntry = 301,
    kSoundLoopsPolyphaseFloatMonoEntry = 302,
    kSoundLoopsPolyphaseFloatStereoEntry = 303,
    kSoundLoopsPolyphaseInt16MonoEntry = 304,
    kSoundLoopsPolyphaseInt16StereoEntry = 305,
    kSoundLoopsDotProductDoubleFloatMonoEntry = 306,
    kSoundLoopsDotProductDoubleFloatStereoEntry = 307,
    kSoundLoopsDotProductDoubleInt16MonoEntry = 308,
    kSoundLoopsDotProductDoubleInt16StereoEntry = 309,
    kSoundLoopsPolyphaseDoubleFloatMonoEntry = 310,
    kSoundLoopsPolyphaseDoubleFloatStereoEntry = 311,
    kSoundLoopsPolyphaseDoubleInt16MonoEntry = 312,
    kSoundLoopsPolyphaseDoubleInt16StereoEntry = 313,
};

extern const std::array<SoundLoopsKernelEntry, kSoundLoopsKernelCount> SoundLoopsKernelTable;

// The level every runner looks kernels up with: 3, never changed.
extern const int SoundLoopsProcessorLevel;

// The function of entry for level (negative: SoundLoopsProcessorLevel): the
// slot of that level, else the nearest filled one below, else above; or null.
SoundLoopsKernel SoundLoopsFindKernel(const SoundLoopsKernelEntry& entry, int level);

// The gain variant of a record's sample type code (an unknown code counts as
// float), source and flag bits.
inline int SoundLoopsGainVariant(int32_t sampleType, bool hasSource, int32_t flags)
{
    const int type = sampleType == kSoundLoopsSampleInt16 ? 1 : sampleType == kSoundLoopsSampleSwappedInt16 ? 2 : 0;
    return (flags & 1) + 2 * type + 6 * (hasSource ? 1 : 0) + 12 * ((flags >> 1) & 1);
}
