#pragma once

#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <cstdint>
#include <string>
#include <vector>

// Decodes a stream through the single-pass kernels with the back end's
// interpolation unit in their interpolation tables, and every picture
// structure through the deblocking filter (unless turned off). Frames come
// out in output order.
class CH2SingleLowpassDecoder {
public:
    struct Options {
        bool deblock = true;
        bool byteShuffles = false;
    };

    CH2SingleLowpassDecoder() = default;
    explicit CH2SingleLowpassDecoder(const Options& options) : mOptions(options) {}

    // False with the reason when a slice or a picture is refused or damaged.
    bool Decode(const CH2HostStream& stream, std::string& error);

    const std::vector<std::vector<uint8_t>>& Frames() const { return mFrames; }
    int64_t FilteredPictures() const { return mFiltered; }

private:
    Options mOptions;
    std::vector<std::vector<uint8_t>> mFrames;
    int64_t mFiltered = 0;
};
