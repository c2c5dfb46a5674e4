/*
 * Tests the levels from AVX2 down and returns the first whose feature bits are all set, so a word
 * with SSE2 and AVX2 but no SSE4.1 falls to SSE2.
 */
#include "portable-core/imageconversion/kernels/QVVariantLevel.h"

#include "portable-core/base/NoxCpuFeatures.h"

QVVariantLevel GetHighestVariantLevel(uint32_t featureFlags)
{
    constexpr uint32_t kSSSE3Level = NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | NoxCpuSSE41;
    constexpr uint32_t kAVX2Level = kSSSE3Level | NoxCpuAVX | NoxCpuAVX2;
    // Asked once, on the first call, and then kept.
    static const bool systemSavesAVX = __builtin_cpu_supports("avx2");
    if ((featureFlags & kAVX2Level) == kAVX2Level && systemSavesAVX)
        return kQVLevelAVX2;
    if ((featureFlags & kSSSE3Level) == kSSSE3Level)
        return kQVLevelSSSE3;
    if (featureFlags & NoxCpuSSE2)
        return kQVLevelSSE2;
    return kQVLevelReference;
}
