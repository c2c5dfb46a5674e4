#pragma once

#include <cstdint>
#include <vector>

// The scaling lists of a parameter set as coded (present flags and
// delta_scale values) and as they decode (in coded, that is zig-zag, order):
// lists 0..5 are 4x4 (intra Y, Cb, Cr, inter Y, Cb, Cr), 6..11 are 8x8 (intra
// Y, inter Y, then Cb and Cr of 4:4:4).
struct H2HostScalingMatrix {
    bool present[12] = {};
    std::vector<int32_t> deltaScale[12];
    bool useDefault[12] = {};
    uint8_t list4x4[6][16] = {};
    uint8_t list8x8[6][64] = {};
};
