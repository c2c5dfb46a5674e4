#pragma once

#include "portable-core/decoderkernels/h264common/H2PredBlock.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"

#include <cstdint>

// The host's interpolation functions: luma quarter-sample and chroma
// eighth-sample interpolation of the standard through the prediction block
// contract, every reference sample read through the edge rules the block
// words carry (vertical code, horizontal clamp). Entry 0 of each table is
// left null, as the kernels copy integer blocks themselves; every other
// entry checks that the block's word belongs to its index and counts a
// mismatch in Mismatches().
class CH2HostInterpolation {
public:
    // Fills mLumaInterp[0..31] and mChromaInterp[0..7] (the rest null).
    static void Install(H2InterpFunction (&luma)[32], H2InterpFunction (&chroma)[32]);

    // The function indexes of a block.
    static int LumaIndex(uint32_t lumaWord);
    static int ChromaIndex(uint32_t chromaWord);

    // Any block, whatever its index (also index 0): the reference for tests.
    static uint8_t* Luma(uint8_t* dst, const H2PredBlock* block, int32_t stride);
    static uint8_t* Chroma(uint8_t* dst, const H2PredBlock* block, int32_t stride);

    // The same interpolation by absolute position in a plane of width x
    // height samples, coordinates clipped to the plane: the edge rules'
    // oracle.
    static int LumaAt(const uint8_t* plane, int32_t stride, int width, int height, int x, int y, int xFrac,
                      int yFrac);
    static int ChromaAt(const uint8_t* plane, int32_t stride, int width, int height, int x, int y, int xFrac,
                        int yFrac);

    // Calls whose block did not belong to the function's index, on this
    // thread since the last reset.
    static int Mismatches();
    static void ResetMismatches();
};
