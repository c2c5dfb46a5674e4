#pragma once

#include "tests/support/decoderkernels/h264host/CH2HostRefLists.h"
#include "tests/support/decoderkernels/h264host/H2HostSliceHeader.h"

#include <cstdint>
#include <vector>

// Reference marking of frame and field pictures: the sliding window, the
// memory management operations 1 to 6 with long-term frames and fields, and
// IDR pictures. Each field of a stored frame is marked on its own; frame
// slices see the frames whose two fields are references of one kind.
class CH2HostFrameMarking {
public:
    explicit CH2HostFrameMarking(uint32_t maxNumRefFrames, uint32_t maxFrameNum)
        : mMaxNumRefFrames(maxNumRefFrames < 1 ? 1 : maxNumRefFrames), mMaxFrameNum(maxFrameNum)
    {
    }

    // The reference frames of frame slices.
    const std::vector<CH2HostRefLists::Frame>& References() const { return mRefs; }
    // Every frame with at least one reference field, for field slices.
    const std::vector<CH2HostRefLists::StoredFrame>& FieldReferences() const { return mStored; }

    // After decoding a reference picture (nal_ref_idc != 0) with header h and
    // order count poc (a field's own): marks the earlier pictures and adds
    // this one. A field whose frame id holds the first field of the pair
    // joins it. False on an operation that names no picture of its kind or
    // that the standard forbids; the marking then stays as far as it got.
    bool MarkReference(int id, const H2HostSliceHeader& h, int32_t poc);

    // True when the last marked picture carried operation 5.
    bool HadOperation5() const { return mOperation5; }

private:
    using StoredFrame = CH2HostRefLists::StoredFrame;
    struct Picked {
        StoredFrame* frame = nullptr;
        int parity = 0;  // 0: both fields of a frame
    };

    Picked ShortTerm(int32_t picNum, const H2HostSliceHeader& h);
    Picked LongTerm(int32_t longTermPicNum, const H2HostSliceHeader& h);
    void SlidingWindow(uint32_t currFrameNum);
    // Unmarks the long-term fields of index idx outside the frame keep.
    void DropLongTermIndex(int32_t idx, const StoredFrame* keep);
    static void Set(const Picked& p, CH2HostRefLists::Mark kind);
    void Refresh();

    uint32_t mMaxNumRefFrames;
    uint32_t mMaxFrameNum;
    int32_t mMaxLongTermFrameIdx = -1;  // -1: no long-term frame index
    bool mOperation5 = false;
    std::vector<StoredFrame> mStored;
    std::vector<CH2HostRefLists::Frame> mRefs;
};
