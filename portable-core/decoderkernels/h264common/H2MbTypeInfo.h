#pragma once

#include <cstdint>

// The 32-bit info word of a macroblock type, sub-macroblock type or skip type
// (the caller's table mMbTypeInfo), and the info indexes that all kernel kinds
// share.

// Macroblock words. Partition 0 starts at quadrant 0, partition 1 at quadrant
// 1 (8x16) or 2 (16x8).
inline constexpr uint32_t kH2MbPart0L0 = 1u << 4;       // with kH2MbPart0Coded
inline constexpr uint32_t kH2MbPart0L1 = 1u << 5;       // with kH2MbPart0Coded
inline constexpr uint32_t kH2MbPart0Coded = 1u << 6;    // carries ref_idx and mvd
inline constexpr uint32_t kH2MbPart1L0 = 1u << 7;
inline constexpr uint32_t kH2MbPart1L1 = 1u << 8;
inline constexpr uint32_t kH2MbPart1Coded = 1u << 9;
inline constexpr uint32_t kH2MbPartBitsMask = 7u << 4;  // 2 here: Intra_16x16, no coded_block_pattern
inline constexpr uint32_t kH2MbIntra16x16Mark = 2u << 4;
inline constexpr uint32_t kH2MbIntra = 1u << 10;        // I_NxN, Intra_16x16, I_PCM
inline constexpr uint32_t kH2MbIntraNxN = 1u << 11;     // per-block prediction modes follow
inline constexpr uint32_t kH2MbIntra16x16LumaCoded = 1u << 12;  // CodedBlockPatternLuma 15
inline constexpr int kH2MbIntra16x16ChromaShift = 13;           // CodedBlockPatternChroma, 2 bits
inline constexpr int kH2MbIntra16x16PredModeShift = 15;         // Intra16x16PredMode, 2 bits
inline constexpr uint32_t kH2MbRefIdxL0Zero = 1u << 17;  // P_8x8ref0: ref_idx_l0 not coded, 0
inline constexpr uint32_t kH2MbSubMbTypes = 1u << 18;    // four sub_mb_type follow
inline constexpr uint32_t kH2MbFullHeight = 1u << 19;    // clear: two 16x8 partitions
inline constexpr uint32_t kH2MbFullWidth = 1u << 20;     // clear: two 8x16 partitions
inline constexpr uint32_t kH2MbDirect = 1u << 24;        // every quadrant direct (sub word: this one)
// Set by the kernels in their own copy of a word, never in the table.
inline constexpr uint32_t kH2MbFieldFlag = 1u << 25;
inline constexpr uint32_t kH2MbResidual = 1u << 26;
inline constexpr uint32_t kH2MbHalfRowList = 1u << 27;
// The class copied into bits 5-6 of the summary info byte: bit 28 alone
// I_PCM, bit 29 alone I_NxN, both B_Direct_16x16 and B_Skip.
inline constexpr uint32_t kH2MbClassPcm = 1u << 28;
inline constexpr uint32_t kH2MbClassNxN = 1u << 29;
inline constexpr int kH2MbClassShift = 28;

// Info indexes.
inline constexpr int kH2InfoIndexB = 0;          // B mb_type 0..22
inline constexpr int kH2InfoIndexIntra = 23;     // I-slice mb_type 0..25
inline constexpr int kH2InfoIndexIPcm = 48;
inline constexpr int kH2InfoIndexP = 49;         // P mb_type 0..4
inline constexpr int kH2InfoIndexUnused = 54;
inline constexpr int kH2InfoIndexPSkip = 55;
inline constexpr int kH2InfoIndexBSkip = 56;
inline constexpr int kH2InfoIndexPSub = 57;      // P sub_mb_type 0..3
inline constexpr int kH2InfoIndexBSub = 61;      // B sub_mb_type 0..12
inline constexpr int kH2InfoIndexCount = 74;
