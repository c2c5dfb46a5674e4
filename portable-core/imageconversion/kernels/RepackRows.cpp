/*
 * Finds the highest allowed instruction-set variant that offers a repacking kind, runs its row,
 * and has the scalar reference convert the columns it left. The row and the variant name come from
 * one search, so the name reported is that of the set whose row is selected.
 */
#include "portable-core/imageconversion/kernels/RepackRows.h"

#include "portable-core/imageconversion/kernels/QVKernelLevel.h"

namespace {

// The variant of the highest level the word allows that offers the kind.
const RepackRowSet* FindSet(uint32_t featureFlags, QVRepackKind kind)
{
    const RepackRowSet* const byLevel[] = {nullptr, &kRepackRowsSSE2, &kRepackRowsSSSE3, &kRepackRowsAVX2};
    for (int level = GetKernelLevel(featureFlags); level > kQVLevelReference; --level)
        if (byLevel[level]->rows[kind])
            return byLevel[level];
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
    // A null row leaves done at 0, and the reference converts everything.
    const int32_t done = rows ? rows(args) : 0;
    if (done < args.width)
        kRepackReferenceRows[kind](args, done);
}
