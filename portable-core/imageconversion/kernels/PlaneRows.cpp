/*
 * Turns a CPU feature word into row functions and runs each row in two parts: the selected SIMD
 * row converts blocks from unit 0 and answers how far it got, then the scalar reference finishes.
 * PlaneRowRunner does the lookup once, at construction, so later rows only index its table.
 */
#include "portable-core/imageconversion/kernels/PlaneRows.h"

#include "portable-core/imageconversion/kernels/QVKernelLevel.h"

namespace {

const PlaneRowSet* FindSet(uint32_t featureFlags)
{
    // Indexed by kernel level, so the order is fixed; level 0 means no SIMD set.
    const PlaneRowSet* const byLevel[] = {nullptr, &kPlaneRowsSSE2, &kPlaneRowsSSSE3, &kPlaneRowsAVX2};
    return byLevel[GetKernelLevel(featureFlags)];
}

}  // namespace

PlaneRow SelectPlaneRow(uint32_t featureFlags, QVPlaneRowKind kind)
{
    const PlaneRowSet* set = FindSet(featureFlags);
    return set ? set->rows[kind] : nullptr;
}

ChecksumRow SelectChecksumRow(uint32_t featureFlags)
{
    const PlaneRowSet* set = FindSet(featureFlags);
    return set ? set->checksum : kChecksumReferenceRow;
}

const char* GetPlaneRowsVariantName(uint32_t featureFlags, QVPlaneRowKind kind)
{
    const PlaneRowSet* set = FindSet(featureFlags);
    return set && set->rows[kind] ? set->name : "Reference";
}

void RunPlaneRow(PlaneRow rows, QVPlaneRowKind kind, const PlaneRowArgs& args)
{
    // With width 100, a SIMD copy answers 96 and the reference converts bytes 96 to 99.
    const int32_t done = rows ? rows(args) : 0;
    if (done < args.width)
        kPlaneReferenceRows[kind](args, done);
}

PlaneRowRunner::PlaneRowRunner(uint32_t featureFlags)
{
    for (int kind = 0; kind < kPlaneRowKindCount; ++kind)
        mRows[kind] = SelectPlaneRow(featureFlags, QVPlaneRowKind(kind));
    mChecksum = SelectChecksumRow(featureFlags);
}

void PlaneRowRunner::Run(QVPlaneRowKind kind, uint8_t* d0, const uint8_t* s0, int32_t width, bool stream) const
{
    PlaneRowArgs args;
    args.s[0] = s0;
    args.d[0] = d0;
    args.width = width;
    args.stream = stream;
    Run(kind, args);
}
