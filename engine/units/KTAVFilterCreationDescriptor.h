#pragma once

#include <cstdint>

// The filter types; the filter factory makes a class for each.
using KTAVFilterType = int32_t;

// The record a filter is made from.
struct KTAVFilterCreationDescriptor {
    KTAVFilterType filterType = 0;
    // The default Init gives the input pins ThreadedBlocking queues.
    bool blockingInput = false;
};
