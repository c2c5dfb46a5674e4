#pragma once

#include "portable-core/imageconversion/converter/QVBasicConverterSetEntry.h"

// The compiled-in table of the CPU converter's kernels, scanned in this order
// by the search (the first fitting entry wins): the Arm entries first, then
// the vector entries, the scalar entries of a pair behind its vector ones.
// No entry has equal input and output formats.
constexpr int kQVBasicConverterRegistrySize = 118;
extern const QVBasicConverterSetEntry QVBasicConverterRegistry[kQVBasicConverterRegistrySize];

// The seven sets outside the table that the search falls back on between
// equal formats.
enum QVFallbackSet : int {
    kQVFallbackIdentityDeint = 0,      // VU_Identity8_Deint
    kQVFallbackIdentityOneFourth = 1,  // Scalar_Identity8_OneFourth
    kQVFallbackIdentityHalfHeight = 2, // Scalar_Identity8_HalfHeight
    kQVFallbackIdentityHalfWidth = 3,  // Scalar_Identity8_HalfWidth
    kQVFallbackIdentity = 4,           // Scalar_Identity
    kQVFallbackResample = 5,           // VU_Identity8_Resample
    kQVFallbackRotate = 6,             // VU_Identity8_Rotate
    kQVFallbackSetCount = 7,
};
extern const QVBasicConverterSet QVBasicConverterFallbackSets[kQVFallbackSetCount];
