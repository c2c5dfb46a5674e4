#pragma once

#include "tests/support/decoderkernels/h264host/H2HostPps.h"
#include "tests/support/decoderkernels/h264host/H2HostScalingMatrix.h"
#include "tests/support/decoderkernels/h264host/H2HostSps.h"

#include <cstdint>
#include <span>

// The scaling lists in force for a slice: flat, the default lists, or those
// of the sequence and picture parameter sets with the fall-back rules A (for
// lists a set leaves out when the sequence set carries none) and B (when it
// does). Lists are in coded (zig-zag) order.
class CH2HostScalingMatrices {
public:
    struct Active {
        uint8_t list4x4[6][16];
        uint8_t list8x8[6][64];
    };

    static const uint8_t kFlat4x4[16];
    static const uint8_t kDefault4x4Intra[16];
    static const uint8_t kDefault4x4Inter[16];
    static const uint8_t kFlat8x8[64];
    static const uint8_t kDefault8x8Intra[64];
    static const uint8_t kDefault8x8Inter[64];

    // Default_4x4_Intra/Inter for lists 0..5, Default_8x8_Intra/Inter for 6..11.
    static std::span<const uint8_t> DefaultList(int index);

    static Active Resolve(const H2HostSps& sps, const H2HostPps& pps);

    // Codes list index of a parameter set as these values (zig-zag order),
    // ending the deltas early where the rest repeats.
    static void SetList(H2HostScalingMatrix& matrix, int index, std::span<const uint8_t> values);
    // Codes list index as "use the default list".
    static void SetUseDefault(H2HostScalingMatrix& matrix, int index);
    // The list that the coded deltas give; false for "use the default list".
    static bool DecodeDeltas(std::span<const int32_t> deltas, std::span<uint8_t> list);

private:
    static void FallBack(Active& active, const H2HostScalingMatrix& coded, bool ruleB, const Active& sequence,
                         int listCount);
};
