#include "portable-core/imageconversion/kernels/RepackRows.h"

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

const RepackRowSet* FindSet(uint32_t featureFlags, QVRepackKind kind)
{
    const RepackRowSet* variants[3];
    int count = 0;
    if ((featureFlags & kAVX2Level) == kAVX2Level && SystemSavesAVXRegisters())
        variants[count++] = &kRepackRowsAVX2;
    if ((featureFlags & kSSSE3Level) == kSSSE3Level)
        variants[count++] = &kRepackRowsSSSE3;
    if (featureFlags & NoxCpuSSE2)
        variants[count++] = &kRepackRowsSSE2;
    for (int i = 0; i < count; ++i)
        if (variants[i]->rows[kind])
            return variants[i];
    return nullptr;
}

}  // namespace

RepackRow SelectRepackRow(uint32_t featureFlags, QVRepackKind kind)
{
    const RepackRowSet* set = FindSet(featureFlags, kind);
    return set ? set->rows[kind] : nullptr;
}

const char* GetRepackRowsVariantName(uint32_t featureFlags, QVRepackKind kind)
{
    const RepackRowSet* set = FindSet(featureFlags, kind);
    return set ? set->name : "Reference";
}

void RunRepackRow(RepackRow rows, QVRepackKind kind, const RepackRowArgs& args)
{
    const int32_t done = rows ? rows(args) : 0;
    if (done < args.width)
        kRepackReferenceRows[kind](args, done);
}
