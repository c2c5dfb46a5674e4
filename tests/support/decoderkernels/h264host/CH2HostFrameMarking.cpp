#include "tests/support/decoderkernels/h264host/CH2HostFrameMarking.h"

#include <algorithm>

CH2HostRefLists::Frame* CH2HostFrameMarking::ShortTerm(int32_t picNum, uint32_t currFrameNum)
{
    for (CH2HostRefLists::Frame& f : mRefs)
        if (!f.longTerm && CH2HostRefLists::PicNum(f, currFrameNum, mMaxFrameNum) == picNum)
            return &f;
    return nullptr;
}

void CH2HostFrameMarking::DropLongTermIndex(int32_t idx)
{
    std::erase_if(mRefs, [idx](const CH2HostRefLists::Frame& f) { return f.longTerm && f.longTermFrameIdx == idx; });
}

bool CH2HostFrameMarking::MarkReference(int id, const H2HostSliceHeader& h, int32_t poc)
{
    mOperation5 = false;
    CH2HostRefLists::Frame current{id, h.frame_num, false, 0, poc};
    if (h.IsIdr()) {
        mRefs.clear();
        if (h.long_term_reference_flag) {
            current.longTerm = true;
            mMaxLongTermFrameIdx = 0;
        } else {
            mMaxLongTermFrameIdx = -1;
        }
        mRefs.push_back(current);
        return true;
    }
    if (!h.adaptive_ref_pic_marking_mode_flag) {
        size_t shortCount = 0;
        for (const CH2HostRefLists::Frame& f : mRefs)
            shortCount += f.longTerm ? 0 : 1;
        if (mRefs.size() >= mMaxNumRefFrames && shortCount > 0) {
            // The short-term frame with the smallest FrameNumWrap leaves.
            auto oldest = mRefs.end();
            for (auto it = mRefs.begin(); it != mRefs.end(); ++it)
                if (!it->longTerm && (oldest == mRefs.end() || CH2HostRefLists::PicNum(*it, h.frame_num, mMaxFrameNum) <
                                                                   CH2HostRefLists::PicNum(*oldest, h.frame_num, mMaxFrameNum)))
                    oldest = it;
            mRefs.erase(oldest);
        }
    } else {
        const int32_t currPicNum = int32_t(h.frame_num);
        for (const H2HostSliceHeader::Marking& m : h.markings) {
            const int32_t picNumX = currPicNum - int32_t(m.difference_of_pic_nums_minus1 + 1);
            switch (m.memory_management_control_operation) {
            case 0: break;
            case 1: {
                CH2HostRefLists::Frame* f = ShortTerm(picNumX, h.frame_num);
                if (f == nullptr)
                    return false;
                mRefs.erase(mRefs.begin() + (f - mRefs.data()));
                break;
            }
            case 2: {
                const auto before = mRefs.size();
                std::erase_if(mRefs, [&](const CH2HostRefLists::Frame& f) {
                    return f.longTerm && f.longTermFrameIdx == int32_t(m.long_term_pic_num);
                });
                if (mRefs.size() == before)
                    return false;
                break;
            }
            case 3: {
                if (int32_t(m.long_term_frame_idx) > mMaxLongTermFrameIdx)
                    return false;
                CH2HostRefLists::Frame* f = ShortTerm(picNumX, h.frame_num);
                if (f == nullptr)
                    return false;
                const int keep = f->id;
                DropLongTermIndex(int32_t(m.long_term_frame_idx));
                for (CH2HostRefLists::Frame& g : mRefs)
                    if (g.id == keep && !g.longTerm) {
                        g.longTerm = true;
                        g.longTermFrameIdx = int32_t(m.long_term_frame_idx);
                    }
                break;
            }
            case 4:
                mMaxLongTermFrameIdx = int32_t(m.max_long_term_frame_idx_plus1) - 1;
                std::erase_if(mRefs, [&](const CH2HostRefLists::Frame& f) {
                    return f.longTerm && f.longTermFrameIdx > mMaxLongTermFrameIdx;
                });
                break;
            case 5:
                mRefs.clear();
                mMaxLongTermFrameIdx = -1;
                mOperation5 = true;
                break;
            case 6:
                if (int32_t(m.long_term_frame_idx) > mMaxLongTermFrameIdx)
                    return false;
                DropLongTermIndex(int32_t(m.long_term_frame_idx));
                current.longTerm = true;
                current.longTermFrameIdx = int32_t(m.long_term_frame_idx);
                break;
            default: return false;
            }
        }
    }
    if (mOperation5) {
        // The frame counts as frame_num 0 with its counts reduced.
        current.frameNum = 0;
        current.poc = 0;
    }
    mRefs.push_back(current);
    return mRefs.size() <= mMaxNumRefFrames;
}
