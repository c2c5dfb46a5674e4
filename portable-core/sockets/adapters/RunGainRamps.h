#pragma once

#include "portable-core/sockets/adapters/CGainRampState.h"
#include "portable-core/sound/CSoundTraits.h"

// Applies the combined gains of the states to frameCount interleaved frames:
// in place (source null) or adding the scaled source into the destination.
// The block is cut where the first ramp reaches its target, each piece goes
// to the gain kernels, and the states advance by exactly what was applied.
// The limiter selector is bit 0 of the kernels' flags: set, the passes
// limit, in place and mixing alike. threshold is the
// limiter's T; ramps run from and to at least gainFloor; at most 256 states
// are used.
//
// False, touching nothing, for a format other than 6, 2 and 14, for 2 and 14
// without the limiter selector, and for channel counts outside 1 to 8.
bool RunGainRamps(void* destination, const void* source, bool limiterSelector, int frameCount,
                  const CSoundTraits& traits, CGainRampState* const* states, double threshold, double gainFloor,
                  int stateCount);

// RunGainRamps(destination, nullptr, ...) on a destination that first
// received a copy of frameCount frames from input: the same samples and
// states, the copy folded into the kernels' pass where they allow it. When
// RunGainRamps would return false the plain copy is made. input and the
// destination do not overlap.
bool RunGainRampsFrom(void* destination, const void* input, bool limiterSelector, int frameCount,
                      const CSoundTraits& traits, CGainRampState* const* states, double threshold, double gainFloor,
                      int stateCount);
