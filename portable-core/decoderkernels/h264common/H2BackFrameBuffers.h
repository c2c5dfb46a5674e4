#pragma once

#include "portable-core/decoderkernels/h264common/H2BackPlaneSet.h"

#include <cstddef>
#include <cstdint>

// The planes of the picture being constructed: a head that belongs to the
// decoder, then the frame, top-field and bottom-field plane sets.
struct H2BackFrameBuffers {
    uint8_t decoderHead[32];
    H2BackPlaneSet planeSets[3];
};
static_assert(offsetof(H2BackFrameBuffers, planeSets) == 32);
