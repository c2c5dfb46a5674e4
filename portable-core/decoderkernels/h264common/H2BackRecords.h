#pragma once

#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "portable-core/decoderkernels/h264common/H2PredBlock.h"
#include "portable-core/decoderkernels/h264common/H2SlotRing.h"
#include "portable-core/decoderkernels/h264common/H2WeightEntry.h"
#include "portable-core/decoderkernels/h264common/H2WeightPair.h"

// The back end reads the front end's records under its own names; the layouts
// are one, so the fields keep the producer's names:
// - H2BackRing: `wrapIndex` is wrapLimit.
// - H2BackMbRecord: `flags` is mbFlags, `mcCoverage` listUsage, `cbpSummary`
//   transformFlags, `chromaMode` chromaPredInfo, `intraModes` intraPredInfo,
//   `mcList1Luma`/`mcList1Chroma` lumaEndL0/chromaEndL0, `mcLumaEnd`/
//   `mcChromaEnd` lumaEndL1/chromaEndL1; the values of `residual.mCoefficients`
//   are lumaResidual (0-255), cbResidual (256-319) and crResidual (320-383).
// - H2BackMotionRecord: `mLumaSrc`, `mCbSrc`, `mCrSrc` are lumaRef, cbRef,
//   crRef; `mLumaWord`, `mChromaWord` lumaInfo, chromaInfo.
// - H2BackWeightSet: `mWeightPairs` is weightTable, `mLumaWeightShift` and
//   `mChromaWeightShift` lumaLog2Denom and chromaLog2Denom, `mWeightedPieces`
//   weightedStripMask.
// - H2BackWeightEntry: `mWeight0Y`/`mWeight1Y` are lumaW0/lumaW1,
//   `mWeight0Cb`/`mWeight1Cb` cbW0/cbW1, `mWeight0Cr`/`mWeight1Cr` crW0/crW1,
//   `mWeightOffsets` packedOffsets.
using H2BackRing = H2SlotRing;
using H2BackMbRecord = H2MacroblockRecord;
using H2BackMotionRecord = H2PredBlock;
using H2BackWeightSet = H2WeightEntry;
using H2BackWeightEntry = H2WeightPair;

// Macroblock flag bits the back end reads besides the record's own.
inline constexpr uint32_t kH2BackMbIntra = 1u << 10;
inline constexpr uint32_t kH2BackMbIntraNxN = 1u << 11;
inline constexpr uint32_t kH2BackMbFieldMb = kH2RecordFieldMb;
inline constexpr uint32_t kH2BackMbResidual = kH2RecordHasResidual;
inline constexpr uint32_t kH2BackMbChromaWeighted = 1u << 27;

// Picture flag bits.
inline constexpr uint32_t kH2BackPictureField = 1u << 5;
inline constexpr uint32_t kH2BackPictureBottom = 1u << 6;
inline constexpr uint32_t kH2BackPictureShuffle = 1u << 14;

// Control-word fields of a motion record (luma and chroma alike).
inline constexpr uint32_t kH2BackInfoEdge = 1u << 10;
inline constexpr uint32_t kH2BackInfoEdgeRight = 1u << 11;

static_assert(sizeof(H2BackRing) == 32);
static_assert(sizeof(H2BackMotionRecord) == 32);
static_assert(sizeof(H2BackWeightSet) == 40);
static_assert(sizeof(H2BackWeightEntry) == 16);
static_assert(sizeof(H2BackMbRecord) == 880);
static_assert(offsetof(H2BackMbRecord, residual) == 64);
static_assert(offsetof(H2BackMbRecord, intraModes) == 10);
static_assert(offsetof(H2BackMbRecord, mcList1Luma) == 32);
static_assert(offsetof(H2BackMbRecord, mcChromaEnd) == 56);
