#pragma once

#include <cstdint>
#include <string>

// One syntax element as the header parser read it: its name (with its
// subscripts, "luma_weight_l0_flag[2]"), its value and its first bit in the
// NAL unit (header byte included).
struct H2HostTraceField {
    std::string name;
    int64_t value = 0;
    int64_t bitPosition = 0;
};
