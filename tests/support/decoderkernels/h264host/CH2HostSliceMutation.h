#pragma once

#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"

#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

// Damaged slices for the kernels' mutation tests: fixture slices prepared by
// the host, cut short or with seeded bit flips.
class CH2HostSliceMutation {
public:
    struct Sample {
        H2HostPreparedSlice slice;
        int frameHeightInMbs = 0;
    };

    // The first slices (at most limit) of an Annex B file that the host sets
    // up and whose kind is one of kinds.
    static std::vector<Sample> Samples(const std::string& path, std::initializer_list<H2KernelKind> kinds,
                                       size_t limit);

    // The data cut at byte cut: the limit there, eight zero bytes after it.
    static void CutShort(H2HostPreparedSlice& slice, size_t cut);

    // One to eight bits flipped after the first bit; on every third round
    // also cut short at a random byte.
    static void FlipBits(H2HostPreparedSlice& slice, std::mt19937& random, int round);
};
