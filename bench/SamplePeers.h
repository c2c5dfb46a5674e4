#pragma once

// The peer loops of the sample-conversion benchmark (SamplePeerLoops.inc),
// built three times: PlainLoops at the project's -O2, VectorisedLoops at -O3,
// VectorisedLoopsAVX2 at -O3 for AVX2 (call it only where the processor has it).

#include <cstdint>

#define PONTARO_DECLARE_PEER_LOOPS(space)                                        \
    namespace space {                                                            \
    void ShortToFloat(float* out, const int16_t* in, int count);                 \
    void FloatToShortSelects(int16_t* out, const float* in, int count);          \
    }

PONTARO_DECLARE_PEER_LOOPS(PlainLoops)
PONTARO_DECLARE_PEER_LOOPS(VectorisedLoops)
PONTARO_DECLARE_PEER_LOOPS(VectorisedLoopsAVX2)

#undef PONTARO_DECLARE_PEER_LOOPS
