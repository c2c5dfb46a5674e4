#pragma once

#include "tests/support/decoderkernels/h264host/H2HostSliceHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The reference picture lists of a frame slice: initialisation for P and B
// slices from the reference frames of the picture buffer, and the
// modification commands of the slice header. Entries are the frames' ids,
// -1 where the list has no reference.
class CH2HostRefLists {
public:
    struct Frame {
        int id;
        uint32_t frameNum;
        bool longTerm;
        int32_t longTermFrameIdx;
        int32_t poc;  // of the frame: the smaller of its two counts
    };

    // PicNum of a short-term frame (FrameNumWrap) for the current frame_num.
    static int32_t PicNum(const Frame& f, uint32_t currFrameNum, uint32_t maxFrameNum);

    // Short-term frames by descending PicNum, then long-term ones by
    // ascending LongTermPicNum; cut or padded with -1 to numActive.
    static std::vector<int> InitP(const std::vector<Frame>& refs, uint32_t currFrameNum, uint32_t maxFrameNum,
                                  size_t numActive);
    // List 0: short-term frames before the current one by descending count,
    // then after it by ascending count, then long-term; list 1 the two
    // short-term runs the other way round, its first two swapped when it
    // would equal list 0 and holds more than one frame.
    static void InitB(const std::vector<Frame>& refs, int32_t currPoc, size_t numActive0, size_t numActive1,
                      std::vector<int>& list0, std::vector<int>& list1);

    // Field slices: a frame of the ordered frame list with the fields of it
    // that are references, and one entry of a field list (parity 1 top, 2
    // bottom).
    struct FieldFrame {
        int id;
        bool topRef;
        bool bottomRef;
    };
    struct FieldRef {
        int id;
        int parity;
        bool operator==(const FieldRef&) const = default;
    };
    // The fields of the ordered frames taken alternately, starting with the
    // current field's parity; when one parity runs out, the rest of the other
    // follows in order.
    static std::vector<FieldRef> AlternateFields(const std::vector<FieldFrame>& ordered, int currentParity);

    // ref_pic_list_modification of one list; false when a command names a
    // frame that is not a reference of the kind it asks for.
    static bool Modify(std::vector<int>& list, const std::vector<H2HostSliceHeader::Modification>& commands,
                       const std::vector<Frame>& refs, uint32_t currFrameNum, uint32_t maxFrameNum);
};
