/*
 * Builds the kernel table at compile time and looks up an entry's function for a requested level.
 * A caller gets a pointer from SoundLoopsFindKernel and calls it with a record; the function
 * behind it is mostly a thin forwarder that picks an implementation and passes the record on
 * untouched. Gain entries carry their block and variant as template arguments, while the later
 * entries go through named functions with a fixed index. The double-precision filter entries only
 * report zero progress.
 */
#include "portable-core/sound/SoundLoopsKernelTable.h"

#include <cstddef>
#include <utility>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/sound/SoundLoopsChannelKernels.h"
#include "portable-core/sound/SoundLoopsFilterKernels.h"
#include "portable-core/sound/SoundLoopsGainKernels.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"
#include "portable-core/sound/SoundLoopsRecords.h"

// The table's level-3 slots. Each slot forwards to the variant the processor
// offers, read from the feature word on every call so that a test override
// switches it: SSE2 when the word has it, else the scalar reference; AVX2 for
// the filter kernels and the 8-sample gain kernels, where it gains.

namespace {

// Blocks 4 to 11 serve 1 to 8 channels: block 4 reads row 0, the one-channel kernels, and block 11
// reads row 7.
template <int Block, int Variant>
void GeneralSlot(void* record)
{
    kSoundLoopsGainGeneral[Block - 4][Variant](record);
}

// Blocks 2 and 3: the vectorised forms of the 16-byte aligned body, in
// blocks of 8 and of 4 samples.
template <int Variant>
void SoundLoopsAutomaticGainVector8(void* record)
{
    const uint32_t flags = NoxCpuInfo.featureFlags;
    // AVX2 is tested first because a processor that has it also has SSE2; in the other order this
    // branch would not be reached.
    if (flags & NoxCpuAVX2)
        kSoundLoopsGainVectorAVX2[Variant](record);
    else if (flags & NoxCpuSSE2)
        kSoundLoopsGainVectorSSE2[0][Variant](record);
    else
        kSoundLoopsGainVectorReference[0][Variant](record);
}

// There is no AVX2 choice here, as that set holds 8-sample kernels only.
template <int Variant>
void SoundLoopsAutomaticGainVector4(void* record)
{
    if (NoxCpuInfo.featureFlags & NoxCpuSSE2)
        kSoundLoopsGainVectorSSE2[1][Variant](record);
    else
        kSoundLoopsGainVectorReference[1][Variant](record);
}

// Index is the table entry minus 288, from 0 to 9, so entry 292 uses index 4.
template <int Index>
void ChannelSlot(void* record)
{
    if (NoxCpuInfo.featureFlags & NoxCpuSSE2)
        kSoundLoopsChannelSSE2[Index](record);
    else
        kSoundLoopsChannelReference[Index](record);
}

// Index is the table entry minus 298, from 0 to 7; the double entries from 306 on do not come
// through here.
template <int Index>
void FilterSlot(void* record)
{
    const uint32_t flags = NoxCpuInfo.featureFlags;
    if (flags & NoxCpuAVX2)
        kSoundLoopsFilterAVX2[Index](record);
    else if (flags & NoxCpuSSE2)
        kSoundLoopsFilterSSE2[Index](record);
    else
        kSoundLoopsFilterReference[Index](record);
}

// Position i becomes entry 288 + i, so the order must follow the SoundLoopsEntry enum: position
// 10, the float mono dot product, is entry 298. All the functions share one signature, so the
// compiler would accept two swapped names.
constexpr SoundLoopsKernel kOneEntry[26] = {
    &SoundLoopsDeinterleaveKernel, &SoundLoopsInterleaveKernel, &SoundLoopsMixdownKernel,
    &SoundLoopsReplicateKernel, &SoundLoopsMeasureFloatAlignedKernel, &SoundLoopsMeasureFloatKernel,
    &SoundLoopsMeasureInt16AlignedKernel, &SoundLoopsMeasureSwappedInt16AlignedKernel,
    &SoundLoopsMeasureInt16Kernel, &SoundLoopsMeasureSwappedInt16Kernel,
    &SoundLoopsDotProductFloatMono, &SoundLoopsDotProductFloatStereo, &SoundLoopsDotProductInt16Mono,
    &SoundLoopsDotProductInt16Stereo, &SoundLoopsPolyphaseFloatMono, &SoundLoopsPolyphaseFloatStereo,
    &SoundLoopsPolyphaseInt16Mono, &SoundLoopsPolyphaseInt16Stereo, &SoundLoopsDotProductDoubleFloatMono,
    &SoundLoopsDotProductDoubleFloatStereo, &SoundLoopsDotProductDoubleInt16Mono,
    &SoundLoopsDotProductDoubleInt16Stereo, &SoundLoopsPolyphaseDoubleFloatMono,
    &SoundLoopsPolyphaseDoubleFloatStereo, &SoundLoopsPolyphaseDoubleInt16Mono,
    &SoundLoopsPolyphaseDoubleInt16Stereo,
};

// Maps an entry number to its function, with E / 24 as the gain block and E % 24 as the variant.
// Entry 75 is Vector4 variant 3, and entry 100 is block 4, variant 4. The first 48 entries share
// one function, which receives no variant number, only the record. The if constexpr chain also
// keeps GeneralSlot from being instantiated for a block below 4, where its row index would be
// negative.
template <int E>
constexpr SoundLoopsKernel KernelOf()
{
    if constexpr (E < 48)
        return &SoundLoopsAutomaticGainWide;
    else if constexpr (E < 72)
        return &SoundLoopsAutomaticGainVector8<E % 24>;
    else if constexpr (E < 96)
        return &SoundLoopsAutomaticGainVector4<E % 24>;
    else if constexpr (E < kSoundLoopsGainEntryCount)
        return &GeneralSlot<E / 24, E % 24>;
    else
        return kOneEntry[E - kSoundLoopsGainEntryCount];
}

template <size_t... E>
constexpr std::array<SoundLoopsKernelEntry, sizeof...(E)> MakeTable(std::index_sequence<E...>)
{
    // Levels 0 to 2 stay null, so a lookup at a lower level has to climb to level 3.
    return {SoundLoopsKernelEntry{{nullptr, nullptr, nullptr, KernelOf<static_cast<int>(E)>()}}...};
}

}  // namespace

void SoundLoopsDeinterleaveKernel(void* record) { ChannelSlot<0>(record); }
void SoundLoopsInterleaveKernel(void* record) { ChannelSlot<1>(record); }
void SoundLoopsMixdownKernel(void* record) { ChannelSlot<2>(record); }
void SoundLoopsReplicateKernel(void* record) { ChannelSlot<3>(record); }
void SoundLoopsMeasureFloatAlignedKernel(void* record) { ChannelSlot<4>(record); }
void SoundLoopsMeasureFloatKernel(void* record) { ChannelSlot<5>(record); }
void SoundLoopsMeasureInt16AlignedKernel(void* record) { ChannelSlot<6>(record); }
void SoundLoopsMeasureSwappedInt16AlignedKernel(void* record) { ChannelSlot<7>(record); }
void SoundLoopsMeasureInt16Kernel(void* record) { ChannelSlot<8>(record); }
void SoundLoopsMeasureSwappedInt16Kernel(void* record) { ChannelSlot<9>(record); }

void SoundLoopsDotProductFloatMono(void* record) { FilterSlot<0>(record); }
void SoundLoopsDotProductFloatStereo(void* record) { FilterSlot<1>(record); }
void SoundLoopsDotProductInt16Mono(void* record) { FilterSlot<2>(record); }
void SoundLoopsDotProductInt16Stereo(void* record) { FilterSlot<3>(record); }
void SoundLoopsPolyphaseFloatMono(void* record) { FilterSlot<4>(record); }
void SoundLoopsPolyphaseFloatStereo(void* record) { FilterSlot<5>(record); }
void SoundLoopsPolyphaseInt16Mono(void* record) { FilterSlot<6>(record); }
void SoundLoopsPolyphaseInt16Stereo(void* record) { FilterSlot<7>(record); }

namespace {
// Only the count is written: the caller reads zero taps covered, and mResult keeps what it held.
void DotProductNothing(void* record) { static_cast<SoundLoopsDotProductParams*>(record)->mConsumed = 0; }
// Likewise, no output frame is written and mPhase stays as it was.
void PolyphaseNothing(void* record) { static_cast<SoundLoopsResampleParams*>(record)->mProduced = 0; }
}  // namespace

void SoundLoopsDotProductDoubleFloatMono(void* record) { DotProductNothing(record); }
void SoundLoopsDotProductDoubleFloatStereo(void* record) { DotProductNothing(record); }
void SoundLoopsDotProductDoubleInt16Mono(void* record) { DotProductNothing(record); }
void SoundLoopsDotProductDoubleInt16Stereo(void* record) { DotProductNothing(record); }
void SoundLoopsPolyphaseDoubleFloatMono(void* record) { PolyphaseNothing(record); }
void SoundLoopsPolyphaseDoubleFloatStereo(void* record) { PolyphaseNothing(record); }
void SoundLoopsPolyphaseDoubleInt16Mono(void* record) { PolyphaseNothing(record); }
void SoundLoopsPolyphaseDoubleInt16Stereo(void* record) { PolyphaseNothing(record); }

// constinit guarantees compile-time initialisation, so static constructors elsewhere can already
// use the table.
constinit const std::array<SoundLoopsKernelEntry, kSoundLoopsKernelCount> SoundLoopsKernelTable =
    MakeTable(std::make_index_sequence<kSoundLoopsKernelCount>());

const int SoundLoopsProcessorLevel = 3;

// Searches from the starting level down to 0, then upwards from the level above it. With this
// table, level 1 finds 1 and 0 empty, then 2, and returns the level-3 function; level 7 is clamped
// to 3 and hits at once. An entry with four null slots gives null, so a caller passing its own
// entry must check.
SoundLoopsKernel SoundLoopsFindKernel(const SoundLoopsKernelEntry& entry, int level)
{
    int start;
    if (level >= 0) {
        start = level < 3 ? level : 3;
    } else {
        const int processLevel = SoundLoopsProcessorLevel;
        start = processLevel >= 3 ? 3 : processLevel;
    }
    if (start >= 0) {
        for (int l = start; l >= 0; --l)
            if (entry.mLevel[l] != nullptr)
                return entry.mLevel[l];
    }
    // The l >= 0 test matters only for a start below -1, which could come from
    // SoundLoopsProcessorLevel alone, since a negative level argument is replaced by it.
    for (int l = start + 1; l <= 3; ++l)
        if (l >= 0 && entry.mLevel[l] != nullptr)
            return entry.mLevel[l];
    return nullptr;
}
