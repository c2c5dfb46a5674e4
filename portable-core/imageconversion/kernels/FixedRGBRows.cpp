#include "portable-core/imageconversion/kernels/FixedRGBRows.h"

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

const FixedRGBRowSet* FindSet(uint32_t featureFlags, QVFixedRGBKind kind)
{
    const FixedRGBRowSet* variants[3];
    int count = 0;
    if ((featureFlags & kAVX2Level) == kAVX2Level && SystemSavesAVXRegisters())
        variants[count++] = &kFixedRGBRowsAVX2;
    if ((featureFlags & kSSSE3Level) == kSSSE3Level)
        variants[count++] = &kFixedRGBRowsSSSE3;
    if (featureFlags & NoxCpuSSE2)
        variants[count++] = &kFixedRGBRowsSSE2;
    for (int i = 0; i < count; ++i)
        if (variants[i]->rows[kind])
            return variants[i];
    return nullptr;
}

}  // namespace

FixedRGBRow SelectFixedRGBRow(uint32_t featureFlags, QVFixedRGBKind kind)
{
    const FixedRGBRowSet* set = FindSet(featureFlags, kind);
    return set ? set->rows[kind] : nullptr;
}

const char* GetFixedRGBRowsVariantName(uint32_t featureFlags, QVFixedRGBKind kind)
{
    const FixedRGBRowSet* set = FindSet(featureFlags, kind);
    return set ? set->name : "Reference";
}

void RunFixedRGBRow(FixedRGBRow rows, QVFixedRGBKind kind, const FixedRGBRowArgs& args)
{
    const int32_t done = rows ? rows(args) : 0;
    if (done < args.width)
        kFixedRGBReferenceRows[kind](args, done);
}
