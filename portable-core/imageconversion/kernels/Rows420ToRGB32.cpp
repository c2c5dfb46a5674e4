/*
 * Picks 4:2:0 to RGB32 row functions from per-level tables by CPU features.
 */
#include "portable-core/imageconversion/kernels/Rows420ToRGB32.h"

#include "portable-core/imageconversion/kernels/QVKernelLevel.h"

namespace {

// The variants by level.
constexpr const Rows420ToRGB32Set* kVariants[] = {&kRows420ToRGB32Reference, &kRows420ToRGB32SSE2,
                                                  &kRows420ToRGB32SSSE3, &kRows420ToRGB32AVX2};

}  // namespace

// An empty table entry falls through to the next lower level; null comes back only when every
// level down to the reference lacks one.
Rows420ToRGB32Function SelectRows420ToRGB32(uint32_t featureFlags, QV420Shape shape, QVRGB32Order order)
{
    for (int level = GetKernelLevel(featureFlags); level >= kQVLevelReference; --level)
        if (Rows420ToRGB32Function rows = kVariants[level]->rows[shape][order])
            return rows;
    return nullptr;
}

// Below AVX2 the result is null.
Rows420ToRGB32Function SelectInterleavedRows420ToRGB32(uint32_t featureFlags, QVRGB32Order order)
{
    return GetKernelLevel(featureFlags) >= kQVLevelAVX2 ? kInterleavedRows420ToRGB32AVX2[order] : nullptr;
}

// Names the CPU level's set, even where selection falls back lower.
const char* GetRows420ToRGB32VariantName(uint32_t featureFlags)
{
    return kVariants[GetKernelLevel(featureFlags)]->name;
}
