#pragma once

#include <cstdint>

// Byte-selection masks of the directional intra predictors (modes 3..8): a
// mask byte selects the reference byte at its index (bits 0-3), or 0 when bit
// 7 is set. Intra_4x4 mode m uses masks 2 + 3 (m - 3) .. 4 + 3 (m - 3) as the
// taps A, B, C of (A + 2B + C + 2) >> 2, byte 4y + x for sample (x, y), over
// the reference vector p[-1,3..0], p[-1,-1], p[0..7,-1], -, -, 0. Intra_8x8
// mode m uses four groups of six masks from 20 + 24 (m - 3) + 6g (rows 2g and
// 2g + 1; A, B, C over S1, then A, B, C over S2), byte k for sample
// (k & 7, 2g + (k >> 3)), over the filtered S1 = -, -, -, p'[-1,7..0],
// p'[-1,-1], p'[0..3,-1] and S2 = p'[4..15,-1], -, -, -, -. Masks 0 and 1 are
// not read.
struct alignas(16) H2IntraShuffleTable {
    uint8_t mMasks[164][16];
};

inline constexpr uint8_t kH2ShuffleZero = 0x80;
