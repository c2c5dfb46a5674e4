#include "portable-core/sound/SoundLoopsKernelTable.h"

#include <cstddef>
#include <utility>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/sound/SoundLoopsFilterKernels.h"
#include "portable-core/sound/SoundLoopsGainKernels.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"
#include "portable-core/sound/SoundLoopsRecords.h"

// The table's level-3 slots. Each slot forwards to the variant the processor
// offers, read from the feature word on every call so that a test override
// switches it: SSE2 when the word has it, else the scalar reference; AVX2 for
// the filter kernels and the 8-sample gain kernels, where it gains.

namespace {

template <int Block, int Variant>
void GeneralSlot(void* record)
{
    kSoundLoopsGainGeneral[Block - 4][Variant](record);
}

template <int Family, int Variant>
void VectorSlot(void* record)
{
    const uint32_t flags = NoxCpuInfo.featureFlags;
    if (Family == 0 && (flags & NoxCpuAVX2))
        kSoundLoopsGainVectorAVX2[Variant](record);
    else if (flags & NoxCpuSSE2)
        kSoundLoopsGainVectorSSE2[Family][Variant](record);
    else
        kSoundLoopsGainVectorReference[Family][Variant](record);
}

template <int Index>
void ChannelSlot(void* record)
{
    if (NoxCpuInfo.featureFlags & NoxCpuSSE2)
        kSoundLoopsChannelSSE2[Index](record);
    else
        kSoundLoopsChannelReference[Index](record);
}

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

constexpr SoundLoopsKernel kOneEntry[26] = {
    &ChannelSlot<0>, &ChannelSlot<1>, &ChannelSlot<2>, &ChannelSlot<3>, &ChannelSlot<4>,
    &ChannelSlot<5>, &ChannelSlot<6>, &ChannelSlot<7>, &ChannelSlot<8>, &ChannelSlot<9>,
    &SoundLoopsDotProductFloatMono, &SoundLoopsDotProductFloatStereo, &SoundLoopsDotProductInt16Mono,
    &SoundLoopsDotProductInt16Stereo, &SoundLoopsPolyphaseFloatMono, &SoundLoopsPolyphaseFloatStereo,
    &SoundLoopsPolyphaseInt16Mono, &SoundLoopsPolyphaseInt16Stereo, &SoundLoopsDotProductDoubleFloatMono,
    &SoundLoopsDotProductDoubleFloatStereo, &SoundLoopsDotProductDoubleInt16Mono,
    &SoundLoopsDotProductDoubleInt16Stereo, &SoundLoopsPolyphaseDoubleFloatMono,
    &SoundLoopsPolyphaseDoubleFloatStereo, &SoundLoopsPolyphaseDoubleInt16Mono,
    &SoundLoopsPolyphaseDoubleInt16Stereo,
};

template <int E>
constexpr SoundLoopsKernel KernelOf()
{
    if constexpr (E < 48)
        return &SoundLoopsAutomaticGainWide;
    else if constexpr (E < 96)
        return &VectorSlot<(E - 48) / 24, E % 24>;
    else if constexpr (E < kSoundLoopsGainEntryCount)
        return &GeneralSlot<E / 24, E % 24>;
    else
        return kOneEntry[E - kSoundLoopsGainEntryCount];
}

template <size_t... E>
constexpr std::array<SoundLoopsKernelEntry, sizeof...(E)> MakeTable(std::index_sequence<E...>)
{
    return {SoundLoopsKernelEntry{{nullptr, nullptr, nullptr, KernelOf<static_cast<int>(E)>()}}...};
}

}  // namespace

void SoundLoopsDotProductFloatMono(void* record) { FilterSlot<0>(record); }
void SoundLoopsDotProductFloatStereo(void* record) { FilterSlot<1>(record); }
void SoundLoopsDotProductInt16Mono(void* record) { FilterSlot<2>(record); }
void SoundLoopsDotProductInt16Stereo(void* record) { FilterSlot<3>(record); }
void SoundLoopsPolyphaseFloatMono(void* record) { FilterSlot<4>(record); }
void SoundLoopsPolyphaseFloatStereo(void* record) { FilterSlot<5>(record); }
void SoundLoopsPolyphaseInt16Mono(void* record) { FilterSlot<6>(record); }
void SoundLoopsPolyphaseInt16Stereo(void* record) { FilterSlot<7>(record); }

namespace {
void DotProductNothing(void* record) { static_cast<SoundLoopsDotProductParams*>(record)->mConsumed = 0; }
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

constinit const std::array<SoundLoopsKernelEntry, kSoundLoopsKernelCount> SoundLoopsKernelTable =
    MakeTable(std::make_index_sequence<kSoundLoopsKernelCount>());

const int SoundLoopsProcessorLevel = 3;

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
    for (int l = start + 1; l <= 3; ++l)
        if (l >= 0 && entry.mLevel[l] != nullptr)
            return entry.mLevel[l];
    return nullptr;
}
