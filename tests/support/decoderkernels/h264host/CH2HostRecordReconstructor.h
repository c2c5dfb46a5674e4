#pragma once

#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"
#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "portable-core/decoderkernels/h264common/H2PredBlock.h"
#include "portable-core/decoderkernels/h264common/H2WeightEntry.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"

#include <cstdint>

// Rebuilds macroblocks from front-end records as a back end does. Intra
// macroblocks: the shared intra layer predicts from the record's modes and
// neighbour availability and adds the record's residual samples. Inter
// macroblocks: the host's scalar interpolation makes every motion record's
// block, narrow blocks are joined into the 8x4 strips in strip order, and
// each strip is copied, averaged or weighted with the weight set of its
// structure before the residual is added.
class CH2HostRecordReconstructor {
public:
    CH2HostRecordReconstructor(CH2HostPicture& picture, const H2IntraShuffleTable& shuffles, bool byteShuffles);

    // The record of the macroblock at addr of a slice of structure view (0
    // frame, 1 top field, 2 bottom field); MBAFF addresses count macroblocks
    // of pairs and the record's field bit picks the structure.
    void Apply(const H2MacroblockRecord& record, int view, bool mbaff, int32_t addr);
    // An inter macroblock's record with its first motion record.
    void ApplyInter(const H2MacroblockRecord& record, const H2PredBlock* motion, int view, bool mbaff, int32_t addr);

    // The weight sets of the slice (frame, top field, bottom field) and the
    // list-0 count of their tables' rows (twice that for MBAFF field
    // macroblocks).
    void SetWeights(const H2WeightEntry (&sets)[3], int refCountL0);

private:
    // Where the macroblock at addr lies: its column and macroblock row in
    // the structure k it is written to, and its field bit.
    struct Place {
        int32_t x;
        int32_t row;
        int32_t field;
        int k;
    };
    Place PlaceOf(const H2MacroblockRecord& record, int view, bool mbaff, int32_t addr) const;

    CH2HostPicture& mPicture;
    const H2IntraShuffleTable& mShuffles;
    bool mByteShuffles;
    alignas(16) int16_t mScratch[1024] = {};
    H2WeightEntry mWeights[3] = {};
    int mRefCountL0 = 0;
};
