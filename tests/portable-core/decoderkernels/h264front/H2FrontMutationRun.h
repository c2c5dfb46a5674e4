#pragma once

// One damaged slice through a front-end kernel on a rig with the given ring
// sizes, for the mutation tests: the stop is a normal one or the complement
// of an address inside the slice, CABAC reads stay byte-granular inside the
// data, one record per macroblock, and nothing outside the data, the rings
// and the planes is touched.
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceMutation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct H2FrontMutationOutcome {
    int32_t result;
    int32_t bitPos;
    int32_t mbCount;
    std::vector<std::vector<uint8_t>> records;
};

// colocated, when given, is the co-located picture of B slices.
inline H2FrontMutationOutcome RunFrontMutationChecked(const CH2HostSliceMutation::Sample& sample,
                                                      const H2SliceTables* colocated, int32_t capacity,
                                                      int32_t motionCapacity, int32_t (*kernel)(H2KernelContext*))
{
    const H2HostPreparedSlice& slice = sample.slice;
    CH2FrontSliceRig rig(slice.picWidthInMbs, sample.frameHeightInMbs, capacity, motionCapacity);
    if (colocated != nullptr)
        rig.SetColocated(colocated);
    H2FrontMutationOutcome out;
    out.result = rig.RunThrough(slice, kernel, &out.records);
    out.bitPos = rig.BitReader().mBitPos;
    out.mbCount = rig.Context().picture->mbCount;
    if (out.result >= 0) {
        EXPECT_GE(out.result, slice.mbAddr);
    } else {
        EXPECT_GE(~out.result, slice.mbAddr);
        // CABAC: the data-end check names the macroblock after the last one.
        EXPECT_LE(~out.result, slice.endMbAddr - (slice.cabac ? 0 : 1));
    }
    if (slice.cabac) {
        EXPECT_EQ(out.bitPos % 8, 0);
        EXPECT_LE(out.bitPos, slice.bitLimit);
    }
    EXPECT_EQ(int64_t(out.mbCount), int64_t(out.records.size()));
    EXPECT_TRUE(rig.Picture().MarginsIntact());
    EXPECT_TRUE(rig.Data().SpareBytesIntact());
    EXPECT_TRUE(rig.RingGuardIntact());
    return out;
}
