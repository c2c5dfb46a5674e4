#pragma once

#include <cstdint>

#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/text/CLogText.h"

// Where a search splits a conversion: the intermediate frame's spec and the
// scheme word (bits 0-1 colour, 2-3 scaling, 4-5 rotation placement: 0 in the
// second half, 1 in the first, 2 none asked; 0x40 / 0x80 the first / second
// half has nothing to do; bits 8-10 the scheme).
struct CAbstractFrameConversionBranchPoint {
    // The scheme word of a cache entry that found no tree.
    static constexpr uint32_t kNoTree = 0x70000000;

    CAbstractFrameSpec mSpec;
    uint32_t mScheme = 0;

    // "[Scheme:<name> [Scaling: ...][Color: ...][Rotation: ...]Point:<spec>]".
    void PrintBranchPoint(CLogText& text) const;
    static const char* GetSchemeName(uint32_t scheme);
};
