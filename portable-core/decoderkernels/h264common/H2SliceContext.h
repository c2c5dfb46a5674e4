#pragma once

#include "portable-core/decoderkernels/h264common/H2BitReader.h"
#include "portable-core/decoderkernels/h264common/H2CabacStateRow.h"
#include "portable-core/decoderkernels/h264common/H2DecodeTables.h"
#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"
#include "portable-core/decoderkernels/h264common/H2MbWork.h"
#include "portable-core/decoderkernels/h264common/H2Picture.h"
#include "portable-core/decoderkernels/h264common/H2SliceTables.h"
#include "portable-core/decoderkernels/h264common/H2WeightEntry.h"

#include <cstdint>

struct H2PredBlock;

// An interpolation function of the caller: fills 8-byte rows at dst from the
// block's reference samples and returns dst + 8 x rows.
using H2InterpFunction = uint8_t* (*)(uint8_t* dst, const H2PredBlock* block, int32_t stride);

// mFlags bits.
inline constexpr uint32_t kH2FlagInterModeDc = 1u << 1;     // inter macroblocks leave mode 2 in the entries
inline constexpr uint32_t kH2FlagDirect8x8Inference = 1u << 4;
inline constexpr uint32_t kH2FlagFieldPicture = 1u << 5;
inline constexpr uint32_t kH2FlagBottomField = 1u << 6;
inline constexpr uint32_t kH2FlagTransform8x8 = 1u << 8;
inline constexpr uint32_t kH2FlagLongLevelPrefix = 1u << 9;  // level_prefix 16..19 allowed
inline constexpr uint32_t kH2FlagByteShuffles = 1u << 14;    // SSSE3 byte shuffles allowed

// The slice decoding context: the one parameter of every single-pass kernel.
// The caller owns it and everything it points to.
struct H2SliceContext {
    uint8_t* mTopCoeffCounts;  // 8 bytes per column at mbX (MBAFF: a second row mPicWidthInMbs further)
    uint8_t* mTopAbsMvd;       // 16 bytes per column at mbX (MBAFF: likewise)
    uint8_t* mTopIntraModes;   // 4 bytes per column at mbX + 1 (MBAFF: a second row mMbStride further)
    uint16_t* mTopSummaries;   // one per column at mbX + 1 (MBAFF: likewise)
    H2MbWork* mMbWork;
    H2BitReader* mBitReader;
    const H2SliceTables* mSliceTables;
    const H2DecodeTables* mDecodeTables;
    H2Picture* mPicture;
    uint32_t mSliceTag;
    int32_t mPicWidthInMbs;
    int32_t mPicHeightInMbs;  // of the structure being decoded
    int32_t mEndMbAddr;
    int32_t mPrevColumn;  // mbX + 1 of the macroblock decoded last
    int32_t mMbAddr;      // MBAFF: 2 x pair address (+ 1 for a bottom macroblock)
    int32_t mQpY;
    uint32_t mFlags;
    int32_t mChromaQpIndexOffset;
    int32_t mSecondChromaQpIndexOffset;
    int32_t mNumRefIdxL0ActiveMinus1;
    int32_t mNumRefIdxL1ActiveMinus1;
    int32_t mMbStride;  // of the H2MbInfo array; MBAFF: also between the two mTopSummaries rows
    int32_t mStatus;
    uint8_t mQpDeltaHistory;
    uint8_t mTopLeftFlags;
    uint16_t mTopLeftSummary[2];
    uint16_t mLeftSummary[2];
    H2CabacStateRow mCabacStateRows[kH2CabacStateCount];
    uint8_t mCabacContexts[kH2CabacContextCount];
    H2WeightEntry mWeightEntries[3];
    const H2IntraShuffleTable* mIntraShuffles;
    const int32_t* mNextMbAddr;  // by macroblock address: the next of its slice group
    uint8_t* mScratch;
    int32_t mWeightL0Count;  // N of the weight pair rows (N + 1 pairs); MBAFF field macroblocks: 2 N
    H2InterpFunction mLumaInterp[32];
    H2InterpFunction mChromaInterp[32];
};
static_assert(sizeof(H2CabacStateRow[kH2CabacStateCount]) == 384);
