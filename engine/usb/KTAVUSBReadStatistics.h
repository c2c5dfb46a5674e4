#pragma once

#include <atomic>
#include <cstdint>

// The read statistics a device hands its multireader: the reads in flight.
struct KTAVUSBReadStatistics {
    std::atomic<int32_t> readsInFlight{0};

    void Clear() { readsInFlight.store(0); }
};
