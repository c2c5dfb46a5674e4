#pragma once

#include "portable-core/decoderkernels/h264common/H2BackFrameBuffers.h"
#include "portable-core/decoderkernels/h264common/H2BackPicture.h"
#include "portable-core/decoderkernels/h264common/H2DeblockMbInfo.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/H2HostDeblockSlice.h"
#include "tests/support/decoderkernels/h264host/H2HostResult.h"

#include <cstdint>
#include <memory>
#include <vector>

// The deblocking filter's view of one decoded picture structure (frame, top
// or bottom field): the picture record with the structure's plane set and
// grids, a copy of its macroblock information in which each macroblock
// carries the index of its slice in the picture (undecoded ones an index the
// filter passes over), one entry per slice, the list identities and the
// standard's tables.
//
// Limits: pictures the filter would deblock wrongly are refused as
// unsupported, never filtered: a slice that filters (idc other than 1) in a
// picture whose parameter set has the 8x8 transform, or in an MBAFF frame;
// more than 256 slices; slices of one picture whose reference lists name
// different pictures at one index (the filter takes one list per picture).
class CH2HostDeblockSetup {
public:
    CH2HostDeblockSetup();

    H2HostResult Prepare(CH2HostPicture& picture, int view, bool mbaff, const std::vector<H2HostDeblockSlice>& slices);

    // The record for VU_H2Deblock_FilterPicture, valid after Prepare.
    H2BackPicture& Picture() { return *mPicture; }
    // Some slice of the picture filters (idc other than 1).
    bool Filters() const { return mFilters; }
    // Points the back end's three plane sets at the planes and grids of the
    // picture's structure views (frame, top field, bottom field).
    static void SetPlaneSets(CH2HostPicture& picture, H2BackFrameBuffers& buffers);
    // The identity of a list entry as the drivers give it.
    static uint32_t RefId(int frameId, int parity) { return (uint32_t(frameId) << 2 | uint32_t(parity)) & 0x3FFFFFFFu; }

private:
    std::unique_ptr<H2BackPicture> mPicture;
    H2BackFrameBuffers mBuffers = {};
    std::vector<H2DeblockMbInfo> mInfo;
    std::vector<uint32_t> mIds[2];
    bool mFilters = false;
};
