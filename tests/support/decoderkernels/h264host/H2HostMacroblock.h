#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One macroblock for the CAVLC syntax writer, in the terms of the syntax: the
// mb_type as coded in its slice (I: 0..25; P: 0..4, intra 5..30; B: 0..22,
// intra 23..48), the prediction values, and the levels of every block in
// parse order.
struct H2HostMacroblock {
    uint32_t mbType = 0;
    uint32_t subMbType[4] = {};
    bool transformSize8x8 = false;
    // Intra4x4PredMode per 4x4 block (luma4x4BlkIdx order), or
    // Intra8x8PredMode per 8x8 block in entries 0..3; the writer codes them
    // against the predicted modes.
    int intraModes[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    uint32_t intraChromaPredMode = 0;
    // ref_idx per partition (1 or 2) or per 8x8 quadrant, by list.
    uint32_t refIdx[2][4] = {};
    // mvd pairs (horizontal, vertical) per list, in the order the syntax
    // reads them: partitions, or quadrants and their sub-partitions.
    std::vector<std::array<int32_t, 2>> mvd[2];
    uint32_t codedBlockPattern = 0;  // luma bits 0-3, chroma bits 4-5; Intra_16x16 takes its mb_type's
    int32_t mbQpDelta = 0;
    int16_t lumaDc[16] = {};         // Intra_16x16 DC, scan order
    int16_t luma[16][16] = {};       // 4x4 blocks, scan positions 0..15 (Intra_16x16 AC: 1..15)
    int16_t luma8x8[4][64] = {};     // 8x8 blocks, scan order
    int16_t chromaDc[2][4] = {};     // Cb, Cr
    int16_t chromaAc[2][4][16] = {}; // scan positions 1..15
    uint8_t pcm[384] = {};           // I_PCM: 256 luma, 64 Cb, 64 Cr samples in raster order
};

// An I_PCM macroblock (mb_type 25 in an I slice) whose samples count up from
// `seed` in steps of 7.
inline H2HostMacroblock H2HostPcmMacroblock(uint8_t seed)
{
    H2HostMacroblock mb;
    mb.mbType = 25;
    for (int i = 0; i < 384; ++i)
        mb.pcm[i] = uint8_t(seed + 7 * i);
    return mb;
}
