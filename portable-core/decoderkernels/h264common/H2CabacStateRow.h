#pragma once

#include <cstdint>

// One row of the CABAC state table, for one pStateIdx: the four LPS ranges by
// qCodIRangeIdx, then the next state byte (pStateIdx x 2 + valMPS with valMPS
// 0) after an LPS and after an MPS.
struct H2CabacStateRow {
    uint8_t mRangeLps[4];
    uint8_t mNextStateLps;
    uint8_t mNextStateMps;
};
static_assert(sizeof(H2CabacStateRow) == 6);

inline constexpr int kH2CabacStateCount = 64;
// Context variables ctxIdx 0..459: 4:2:0 8-bit streams, frame and field
// coding, the 8x8 transform. Each byte is pStateIdx x 2 + valMPS.
inline constexpr int kH2CabacContextCount = 460;
