#pragma once

#include <cstdint>

// The 16-bit neighbour summary of a macroblock: the info byte low, the
// pattern byte (coded_block_pattern luma in bits 0-3, chroma in 4-5, bit 6
// Intra_16x16, bit 7 transform_size_8x8_flag) high.
inline constexpr uint16_t kH2SummaryField = 1u << 0;
inline constexpr uint16_t kH2SummaryIntraChroma = 1u << 1;  // type info bit 10
inline constexpr uint16_t kH2SummaryNotAvailable = 1u << 2;
inline constexpr uint16_t kH2SummarySkipped = 1u << 3;
inline constexpr uint16_t kH2SummaryChromaDc = 1u << 4;  // intra_chroma_pred_mode 0
inline constexpr uint16_t kH2SummaryClassPcm = 1u << 5;
inline constexpr uint16_t kH2SummaryClassNxN = 1u << 6;
// The summary of a macroblock that does not exist or is outside the slice.
inline constexpr uint16_t kH2SummaryUnavailable = kH2SummaryNotAvailable;

// Neighbour marks of the per-4x4 entries: an intra mode or coefficient count
// that is not available, and the coded_block_flag marks with both nibbles
// not available.
inline constexpr uint8_t kH2EntryNotAvailable = 0x40;
inline constexpr uint8_t kH2CodedBlockMarksNotAvailable = 0x44;
inline constexpr uint8_t kH2CodedBlockMarksPcm = 0x22;
