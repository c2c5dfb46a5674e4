#pragma once

#include <cstdint>

// One chunk of a track's chunk list.
struct MP4ChunkEntry {
    int64_t fStartTime = 0;    // microseconds; -1 when read from a chunk-offset table
    uint64_t fFileOffset = 0;  // of the chunk's first sample
};
