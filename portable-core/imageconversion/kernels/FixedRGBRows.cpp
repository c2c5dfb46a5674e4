/*
 * Finds the SIMD row function for a conversion kind under a feature word and runs it, letting the
 * scalar reference finish the row. Selection and name lookup share one search, so the reported
 * name belongs to the set whose function is used.
 */
#include "portable-core/imageconversion/kernels/FixedRGBRows.h"

#include "portable-core/imageconversion/kernels/QVKernelLevel.h"

namespace {

// The variant of the highest level the word allows that offers the kind.
const FixedRGBRowSet* FindSet(uint32_t featureFlags, QVFixedRGBKind kind)
{
    const FixedRGBRowSet* const byLevel[] = {nullptr, &kFixedRGBRowsSSE2, &kFixedRGBRowsSSSE3, &kFixedRGBRowsAVX2};
    for (int level = GetKernelLevel(featureFlags); level > kQVLevelReference; --level)
        if (byLevel[level]->rows[kind])
            return byLevel[level];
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
    // Without a SIMD row nothing is done yet, and the reference converts from column 0.
    const int32_t done = rows ? rows(args) : 0;
    if (done < args.width)
        kFixedRGBReferenceRows[kind](args, done);
}
