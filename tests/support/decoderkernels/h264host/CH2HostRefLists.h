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

    // A frame of the picture buffer as field slices see it: each field
    // (index 1 top, 2 bottom) marked on its own, with its order count.
    enum Mark : uint8_t { kUnused = 0, kShortTerm = 1, kLongTerm = 2 };
    struct StoredFrame {
        int id = -1;
        uint32_t frameNum = 0;
        int32_t longTermFrameIdx = 0;
        Mark mark[3] = {};
        int32_t fieldPoc[3] = {};
        bool Has(Mark kind) const { return mark[1] == kind || mark[2] == kind; }
    };
    static int32_t FrameNumWrap(uint32_t frameNum, uint32_t currFrameNum, uint32_t maxFrameNum);
    // PicNum of a short-term field and LongTermPicNum of a long-term one, seen
    // from a field of currentParity: 2n + 1 for the same parity, 2n for the
    // other.
    static int32_t FieldPicNum(const StoredFrame& f, int parity, int currentParity, uint32_t currFrameNum,
                               uint32_t maxFrameNum);
    static int32_t FieldLongTermPicNum(const StoredFrame& f, int parity, int currentParity);

    // The initial lists of a P or B field slice: frames with a short-term
    // field by descending FrameNumWrap (P) or around the current count (B),
    // then frames with a long-term field by LongTermFrameIdx, each run's
    // fields alternated from the current parity; list 1's first two swapped
    // when it would equal list 0. Cut or padded with {-1, 0}.
    static void InitFields(const std::vector<StoredFrame>& frames, const H2HostSliceHeader& h, uint32_t maxFrameNum,
                           int32_t currPoc, size_t numActive0, size_t numActive1, std::vector<FieldRef> (&lists)[2]);
    // ref_pic_list_modification of one list of a field slice (picture numbers
    // count fields); false when a command names no reference field.
    static bool ModifyFields(std::vector<FieldRef>& list, const std::vector<H2HostSliceHeader::Modification>& commands,
                             const std::vector<StoredFrame>& frames, uint32_t currFrameNum, uint32_t maxFrameNum,
                             int currentParity);
};
