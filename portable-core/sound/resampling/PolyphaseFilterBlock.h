#pragma once

#include <cstdint>

#include "portable-core/sound/CSoundTraits.h"
#include "portable-core/sound/resampling/CSampleRateConverterExactBase.h"

// Filters n interleaved float frames into destination from the input frames
// (16-bit or float; other types write nothing), output frame k using phase
// (phase + k·M) mod L of the table and the N input frames from the current
// one, which advances one frame each time the phase wraps. The table is the
// float or the double one of base (the one that is set).
void PolyphaseFilterBlock(float* destination, const void* input, const CSoundTraits& inputTraits, int32_t phase,
                          int64_t n, const CSampleRateConverterExactBase& base);

// The same through the polyphase kernels, for 1 or 2 channels and taps a
// multiple of 8 (float table) or 4 (double table) on a processor that has
// them; false when no kernel did the block.
bool PolyphaseFilterFast(float* destination, const void* input, const CSoundTraits& inputTraits, int32_t phase,
                         int64_t n, const CSampleRateConverterExactBase& base);

// The same through the plain loops only: the reference of the fast form.
void PolyphaseFilterScalar(float* destination, const void* input, const CSoundTraits& inputTraits, int32_t phase,
                           int64_t n, const CSampleRateConverterExactBase& base);
