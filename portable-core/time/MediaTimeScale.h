#pragma once

#include <cstdint>

// An integer tick scale: the tick count at time 0 and the ticks per unit.
struct MediaTimeScale {
    int64_t origin = 0;
    int64_t rate = 1;
};
