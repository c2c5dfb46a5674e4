#pragma once

#include <cstdint>

// The parameters of an HDR-to-SDR copy, handed to the GPU object by address
// as one record: the source transfer function, the algorithm and the
// display transfer function codes, the luminance ratio (percent of the
// source's peak that maps to SDR white) and the exposure (16 is neutral).
struct KTAVToneMappingParameters {
    int64_t sourceGamma = 6;
    int64_t algorithm = 1;
    int64_t displayGamma = 1;
    double luminanceRatio = 100.0;
    double exposure = 16.0;

    bool operator==(const KTAVToneMappingParameters&) const = default;
};
