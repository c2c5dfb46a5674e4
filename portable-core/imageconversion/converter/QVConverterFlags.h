#pragma once

#include <cstdint>

// Capability flags: what a registry entry's kernels can do, and what a
// conversion asks for (the same bits).
enum QVConverterFlag : int32_t {
    kQVFlagMatrix = 1,      // applies the context's colour matrix
    kQVFlagSlowSource = 2,  // the source lies in slow memory and carries a staging area
    kQVFlagSlowDest = 4,    // the same for the destination
    kQVFlagRotation = 8,    // rotates or flips
};

// "(matrix,normal->slow)" and so on; values above 15 (or negative) give
// "(<unknown>)".
const char* GetConverterFlagsName(int32_t flags);
// 0 "fully-aligned", 1 "subsample-aligned", 2 "half-aligned", 3
// "fully-misaligned", anything else "<unknown>".
const char* GetAlignmentClassName(int32_t alignmentClass);
