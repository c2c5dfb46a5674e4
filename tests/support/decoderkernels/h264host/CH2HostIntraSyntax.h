#pragma once

#include "tests/support/decoderkernels/h264host/H2HostMacroblock.h"
#include "tests/support/decoderkernels/h264host/H2HostSliceHeader.h"
#include "tests/support/decoderkernels/h264host/H2HostSps.h"

#include <cstdint>
#include <random>

// The parts of the intra test streams that the syntax writers turn into
// bytes: a plain high-profile sequence, intra slice headers, and random
// macroblocks that are valid whatever their neighbours.
class CH2HostIntraSyntax {
public:
    // Profile 100, level 4.0, picture order type 2, one reference frame.
    static H2HostSps Sps(int widthInMbs, int heightInMapUnits, bool frames);
    // An I slice (type 7) with the loop filter off and slice_qp_delta 2.
    static H2HostSliceHeader IntraHeader(uint32_t frameNum, uint32_t firstMb, bool idr);
    // I_PCM, or DC prediction (Intra_16x16 or every I_NxN block) with sparse
    // random levels. random() % kinds picks I_PCM (0), Intra_16x16 (1) or
    // I_NxN (any other value), so kinds 3 gives each a third and kinds 4
    // gives I_NxN half.
    static H2HostMacroblock RandomMacroblock(std::mt19937& random, bool transform8x8, uint32_t kinds);
};
