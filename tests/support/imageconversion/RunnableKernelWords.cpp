/*
 * Builds cumulative feature masks and keeps those the processor fully covers.
 */
#include "tests/support/imageconversion/RunnableKernelWords.h"

#include "portable-core/base/NoxCpuFeatures.h"

std::vector<uint32_t> GetRunnableKernelWords()
{
    const uint32_t real = NoxGetCpuFeatureFlags();
    const uint32_t ssse3 = NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | NoxCpuSSE41;
    std::vector<uint32_t> words;
    // Every bit must be present, so AVX without AVX2 does not qualify for the last word.
    for (uint32_t word : {uint32_t{NoxCpuSSE2}, ssse3, ssse3 | NoxCpuAVX | NoxCpuAVX2})
        if ((real & word) == word)
            words.push_back(word);
    return words;
}
