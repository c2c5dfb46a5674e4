#pragma once

#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"
#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"

#include <cstdint>

// Rebuilds intra macroblocks from front-end records as a back end does:
// the shared intra layer predicts from the record's modes and neighbour
// availability and adds the record's residual samples.
class CH2HostRecordReconstructor {
public:
    CH2HostRecordReconstructor(CH2HostPicture& picture, const H2IntraShuffleTable& shuffles, bool byteShuffles);

    // The record of the macroblock at addr of a slice of structure view (0
    // frame, 1 top field, 2 bottom field); MBAFF addresses count macroblocks
    // of pairs and the record's field bit picks the structure.
    void Apply(const H2MacroblockRecord& record, int view, bool mbaff, int32_t addr);

private:
    CH2HostPicture& mPicture;
    const H2IntraShuffleTable& mShuffles;
    bool mByteShuffles;
    alignas(16) int16_t mScratch[1024] = {};
};
