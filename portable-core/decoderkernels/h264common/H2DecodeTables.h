#pragma once

#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"

#include <cstdint>

// A coeff_token lookup: row r for a leading run of r + 1 equal bits (capped
// at 14), column the 6-bit window that begins at the run's last bit. An entry
// holds the code length minus 1 in bits 0-3, TotalCoeff in bits 4-8 and
// TrailingOnes in bits 9-10; TotalCoeff 31 marks bits that begin no code.
struct H2CoeffTokenTable {
    uint16_t mEntries[14][64];
};

inline constexpr uint16_t kH2CoeffTokenNoCode = 31u << 4;

// The constant decoding tables in the kernels' layouts. The caller fills
// them once; the kernels only read them.
struct alignas(16) H2DecodeTables {
    // 0xFFFF in the vertical lanes (the low halves of the packed vectors).
    alignas(16) int16_t mTemporalYMask[8];
    // Entry 0 for chroma DC (nC = -1), entry 1 + n for n = min(nC, 8).
    const H2CoeffTokenTable* mCoeffTokenTables[10];
    uint32_t mMbTypeInfo[kH2InfoIndexCount];
    // Byte c: coded_block_pattern of codeNum c for inter macroblocks, byte
    // 48 + c for Intra_4x4 and Intra_8x8 ones (luma in bits 0-3, chroma 4-5).
    uint8_t mCbpMap[96];
    // total_zeros (low 4 bits) and run_before (low 4 bits) lookups; the high 4
    // bits hold the code length, or the length minus 1 where a row is chosen
    // by a leading run.
    uint8_t mTotalZerosRun[10][8][16];  // TotalCoeff 1..10: run (cap 8) x 4-bit window
    uint8_t mTotalZerosDirect[5][16];   // TotalCoeff 11..15, by the next 4 bits
    uint8_t mTotalZerosChromaDc[3][8];  // TotalCoeff 1..3, by the next 3 bits
    uint8_t mRunBeforeDirect[6][8];     // zerosLeft 1..6, by the next 3 bits
    uint8_t mRunBeforeRun[10][8];       // zerosLeft above 6: run (cap 10) x 3-bit window
    // Scan maps, frame [0] and field [1]: a scan position gives a position in
    // 16-bit units from the block's base in the coefficient buffers.
    uint8_t mScanMapLumaDc[2][16];
    uint8_t mScanMap4x4[2][6][16];  // rows 0, 1: left and right block of a pair; 2 + i: part i of 8x8
    uint8_t mScanMapChromaDc[2][4];  // Cb, Cr
    uint8_t mScanMap8x8[2][64];
    // QP'c for n = QP_Y + offset, entry n + 12 for n = -12..63.
    uint8_t mChromaQpTable[76];
    // 8x8 significance (low nibble) and last (high nibble) ctxIdxInc, frame and field.
    uint8_t mSigLastMap8x8[2][64];
    // Binarisation trees in heap order (root 1, children 2v and 2v + 1): the
    // entry of a node is value + 1 once its bins are a complete bin string.
    uint8_t mMbTypeTreeI[256];
    uint8_t mMbTypeTreeP[16];
    uint8_t mSubMbTypeTreeP[16];
    uint8_t mMbTypeTreeB[256];
    uint8_t mSubMbTypeTreeB[128];
};
