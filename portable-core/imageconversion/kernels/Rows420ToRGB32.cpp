#include "portable-core/imageconversion/kernels/Rows420ToRGB32.h"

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

// The variants the word allows, highest first, ending with the reference.
int ListVariants(uint32_t featureFlags, const Rows420ToRGB32Set* out[4])
{
    int count = 0;
    if ((featureFlags & kAVX2Level) == kAVX2Level && SystemSavesAVXRegisters())
        out[count++] = &kRows420ToRGB32AVX2;
    if ((featureFlags & kSSSE3Level) == kSSSE3Level)
        out[count++] = &kRows420ToRGB32SSSE3;
    if (featureFlags & NoxCpuSSE2)
        out[count++] = &kRows420ToRGB32SSE2;
    out[count++] = &kRows420ToRGB32Reference;
    return count;
}

}  // namespace

Rows420ToRGB32Function SelectRows420ToRGB32(uint32_t featureFlags, QV420Shape shape, QVRGB32Order order)
{
    const Rows420ToRGB32Set* variants[4];
    const int count = ListVariants(featureFlags, variants);
    for (int i = 0; i < count; ++i)
        if (Rows420ToRGB32Function rows = variants[i]->rows[shape][order])
            return rows;
    return nullptr;
}

const char* GetRows420ToRGB32VariantName(uint32_t featureFlags)
{
    const Rows420ToRGB32Set* variants[4];
    ListVariants(featureFlags, variants);
    return variants[0]->name;
}
