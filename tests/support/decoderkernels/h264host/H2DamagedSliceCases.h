#pragma once

#include "tests/support/decoderkernels/h264host/H2HostPreparedSlice.h"

#include <cstdint>
#include <functional>
#include <vector>

// Slices whose geometry or first address is damaged, for the kernels'
// refusals: each case damages one field of a prepared slice of a picture
// `width` macroblocks wide and `size` macroblocks in all, and names the
// result (the complement of the address) and the macroblocks decoded.
struct H2DamagedSliceCase {
    const char* what;
    std::function<void(H2HostPreparedSlice&)> damage;
    int32_t result;
    int32_t macroblocks;
};

inline std::vector<H2DamagedSliceCase> H2DamagedSliceGeometry(int32_t width, int32_t size)
{
    return {
        {"width 0", [](H2HostPreparedSlice& s) { s.picWidthInMbs = 0; }, ~0, 0},
        {"negative width", [width](H2HostPreparedSlice& s) { s.picWidthInMbs = -width; }, ~0, 0},
        {"negative first address", [](H2HostPreparedSlice& s) { s.mbAddr = -3; }, ~-3, 0},
        {"first address past the last row", [size](H2HostPreparedSlice& s) { s.mbAddr = size; }, ~size, 0},
    };
}
