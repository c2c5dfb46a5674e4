#pragma once

#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <cstdint>
#include <string>
#include <vector>

// Decodes the intra pictures of a stream through the front-end kernels and
// rebuilds them from the records as a back end would: per slice the host's
// preparation and the kind's entry point, called again after every stop for
// a full ring once the records so far are consumed. A new picture starts at
// every slice with first_mb_in_slice 0 (frames) or at every field pair.
class CH2FrontIntraDecoder {
public:
    struct Options {
        int32_t ringCapacity = 4096;  // slots of the macroblock ring
        bool byteShuffles = false;    // of the reconstruction
        bool intraSlicesOnly = false; // stops before the first slice that is not an I slice
        bool keepRecords = false;     // keeps every record's bytes
    };

    CH2FrontIntraDecoder() = default;
    explicit CH2FrontIntraDecoder(const Options& options) : mOptions(options) {}

    // Decodes every slice; false with the reason when a slice is refused, a
    // kernel answers an error, or the slices leave a gap in a picture.
    bool Decode(const CH2HostStream& stream, std::string& error);

    const std::vector<std::vector<uint8_t>>& Frames() const { return mFrames; }
    // The records in decoding order, each as many bytes as its slots.
    const std::vector<std::vector<uint8_t>>& Records() const { return mRecords; }
    // Kernel calls made, stops for a full ring included.
    int64_t Calls() const { return mCalls; }

private:
    Options mOptions;
    std::vector<std::vector<uint8_t>> mFrames;
    std::vector<std::vector<uint8_t>> mRecords;
    int64_t mCalls = 0;
};
