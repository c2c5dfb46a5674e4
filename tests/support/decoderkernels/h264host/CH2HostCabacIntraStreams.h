#pragma once

#include "tests/support/decoderkernels/h264host/H2HostMacroblock.h"

#include <cstdint>
#include <random>
#include <vector>

// Whole CABAC intra streams from the CABAC writer, for the kernels' tests
// against ffmpeg: random I_PCM and Intra_16x16 macroblocks in frames of two
// slices (the second starting mid-row) and in top/bottom field pairs.
class CH2HostCabacIntraStreams {
public:
    // I_PCM, or Intra_16x16 with DC levels (luma, and chroma DC in half of
    // them, now and then beyond the 14-bin prefix) and prediction modes that
    // use only the neighbours that exist in the slice.
    static H2HostMacroblock RandomMacroblock(std::mt19937& random, bool left, bool top);

    // Three w x h frames, each two slices.
    static std::vector<uint8_t> Frames(std::mt19937& random, int w, int h);
    // Two frames as top and bottom field pictures of w x fieldHeight.
    static std::vector<uint8_t> FieldPairs(std::mt19937& random, int w, int fieldHeight);
};
