#pragma once

#include <cstdint>

// One sample-to-chunk entry; in an expanded chunk map one per chunk, with
// fFirstChunk the 1-based number of that chunk.
struct MP4StscEntry {
    uint32_t fFirstChunk = 0;
    uint32_t fSamplesPerChunk = 0;
    uint32_t fSampleDescriptionIndex = 0;
};
