#pragma once

#include "tests/support/decoderkernels/h264host/CH2HostRefLists.h"
#include "tests/support/decoderkernels/h264host/H2HostSliceHeader.h"

#include <cstdint>
#include <vector>

// Reference marking of frame pictures: the sliding window, the memory
// management operations 1 to 6 with long-term frames, and IDR pictures.
// Holds the reference frames that the list initialisation reads.
class CH2HostFrameMarking {
public:
    explicit CH2HostFrameMarking(uint32_t maxNumRefFrames, uint32_t maxFrameNum)
        : mMaxNumRefFrames(maxNumRefFrames < 1 ? 1 : maxNumRefFrames), mMaxFrameNum(maxFrameNum)
    {
    }

    const std::vector<CH2HostRefLists::Frame>& References() const { return mRefs; }

    // After decoding a reference frame (nal_ref_idc != 0) with header h: marks
    // the earlier frames and adds this one. False on an operation that names
    // no frame of its kind or that the standard forbids; the marking then
    // stays as far as it got.
    bool MarkReference(int id, const H2HostSliceHeader& h, int32_t poc);

    // True when the last marked frame carried operation 5.
    bool HadOperation5() const { return mOperation5; }

private:
    CH2HostRefLists::Frame* ShortTerm(int32_t picNum, uint32_t currFrameNum);
    void DropLongTermIndex(int32_t idx);

    uint32_t mMaxNumRefFrames;
    uint32_t mMaxFrameNum;
    int32_t mMaxLongTermFrameIdx = -1;  // -1: no long-term frame index
    bool mOperation5 = false;
    std::vector<CH2HostRefLists::Frame> mRefs;
};
