#pragma once

#include <cstdint>

// What a kernel unit's layout function fills: the count 20, then the twenty
// values that identify the layout of the records the units exchange.
struct H2UnitLayout {
    int32_t count;
    int32_t values[20];
};
