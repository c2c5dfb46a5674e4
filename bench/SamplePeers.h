#pragma once

// The peer loops of the sample-conversion benchmark (SamplePeerLoops.inc),
// built twice: PlainLoops at the project's -O2, VectorisedLoops at -O3.

#include <cstdint>

#define PONTARO_DECLARE_PEER_LOOPS(space)                                        \
    namespace space {                                                            \
    void ShortToFloat(float* out, const int16_t* in, int count);                 \
    void FloatToShortBranches(int16_t* out, const float* in, int count);         \
    void FloatToShortSelects(int16_t* out, const float* in, int count);          \
    }

PONTARO_DECLARE_PEER_LOOPS(PlainLoops)
PONTARO_DECLARE_PEER_LOOPS(VectorisedLoops)

#undef PONTARO_DECLARE_PEER_LOOPS
