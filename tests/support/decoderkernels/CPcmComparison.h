#pragma once

#include <cstdint>
#include <span>

// Differences between two runs of PCM samples, the first taken as the
// reference: largest absolute difference and signal-to-noise ratio.
class CPcmComparison {
public:
    static CPcmComparison Compare(std::span<const float> reference, std::span<const float> test);
    // 16-bit samples, compared in sample units.
    static CPcmComparison Compare(std::span<const int16_t> reference, std::span<const int16_t> test);

    bool valid = false;        // false when the runs differ in length
    double maxDifference = 0;  // largest absolute sample difference
    double snr = 0;            // dB: reference energy over difference energy; infinity when equal
};
