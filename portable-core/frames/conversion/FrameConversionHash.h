#pragma once

#include "portable-core/base/NoxHash.h"

// Mixes the four accumulator words of part into state, the last one with a
// bit count of 33, as the conversion descriptors combine their parts' hashes.
void CombineFrameConversionHash(NoxHash128State& state, const NoxHash128State& part);
