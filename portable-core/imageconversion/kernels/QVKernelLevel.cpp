#include "portable-core/imageconversion/kernels/QVKernelLevel.h"

#include "portable-core/base/NoxCpuFeatures.h"

namespace {

constexpr uint32_t kSSSE3Level = NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | NoxCpuSSE41;
constexpr uint32_t kAVX2Level = kSSSE3Level | NoxCpuAVX | NoxCpuAVX2;

// The feature word says what the processor has; the AVX registers also need
// the system to save them.
bool SystemSavesAVXRegisters()
{
    static const bool saves = __builtin_cpu_supports("avx2");
    return saves;
}

}  // namespace

QVKernelLevel GetKernelLevel(uint32_t featureFlags)
{
    if ((featureFlags & kAVX2Level) == kAVX2Level && SystemSavesAVXRegisters())
        return kQVLevelAVX2;
    if ((featureFlags & kSSSE3Level) == kSSSE3Level)
        return kQVLevelSSSE3;
    if (featureFlags & NoxCpuSSE2)
        return kQVLevelSSE2;
    return kQVLevelReference;
}
