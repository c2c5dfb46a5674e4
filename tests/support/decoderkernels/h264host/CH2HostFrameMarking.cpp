/*
 * Tracks which decoded pictures remain usable as references, with a separate mark for each field
 * of a stored frame. MarkReference drives everything: it takes the current frame out of mStored,
 * applies the IDR, sliding-window or explicit-operation rules to the rest, marks the new picture
 * and puts it back. The helpers change marks in place and leave the entries where they are.
 * Refresh then drops frames with no mark left and rebuilds the list for frame slices, so it must
 * run before either list is read.
 */
#include "tests/support/decoderkernels/h264host/CH2HostFrameMarking.h"

#include <algorithm>

namespace {

using Mark = CH2HostRefLists::Mark;

// The result also indexes mark and fieldPoc: 1 for the top field, 2 for the bottom field and 0 for
// a whole frame.
int Parity(const H2HostSliceHeader& h) { return h.field_pic_flag ? (h.bottom_field_flag ? 2 : 1) : 0; }

}  // namespace

// In a frame picture a match needs both fields short-term; in a field picture each field is tested
// on its own number. The returned pointer refers into mStored and holds just until that vector
// gains or loses an entry. A null frame means no match.
CH2HostFrameMarking::Picked CH2HostFrameMarking::ShortTerm(int32_t picNum, const H2HostSliceHeader& h)
{
    const int current = Parity(h);
    for (StoredFrame& f : mStored) {
        if (current == 0) {
            if (f.mark[1] == CH2HostRefLists::kShortTerm && f.mark[2] == CH2HostRefLists::kShortTerm &&
                CH2HostRefLists::FrameNumWrap(f.frameNum, h.frame_num, mMaxFrameNum) == picNum)
                return {&f, 0};
            continue;
        }
        for (int parity : {1, 2})
            if (f.mark[parity] == CH2HostRefLists::kShortTerm &&
                CH2HostRefLists::FieldPicNum(f, parity, current, h.frame_num, mMaxFrameNum) == picNum)
                return {&f, parity};
    }
    return {};
}

CH2HostFrameMarking::Picked CH2HostFrameMarking::LongTerm(int32_t longTermPicNum, const H2HostSliceHeader& h)
{
    const int current = Parity(h);
    for (StoredFrame& f : mStored) {
        // For whole frames the long-term picture number is the frame index itself; for fields it
        // also depends on parity.
        if (current == 0) {
            if (f.mark[1] == CH2HostRefLists::kLongTerm && f.mark[2] == CH2HostRefLists::kLongTerm &&
                f.longTermFrameIdx == longTermPicNum)
                return {&f, 0};
            continue;
        }
        for (int parity : {1, 2})
            if (f.mark[parity] == CH2HostRefLists::kLongTerm &&
                CH2HostRefLists::FieldLongTermPicNum(f, parity, current) == longTermPicNum)
                return {&f, parity};
    }
    return {};
}

void CH2HostFrameMarking::Set(const Picked& p, Mark kind)
{
    if (p.parity != 0)
        p.frame->mark[p.parity] = kind;
    else
        p.frame->mark[1] = p.frame->mark[2] = kind;
}

// Frees a place once the limit is reached, counting stored frames rather than fields, and does
// nothing when there is no short-term entry to give up. It unmarks without erasing, so the caller
// still finds its own entry at the back of mStored.
void CH2HostFrameMarking::SlidingWindow(uint32_t currFrameNum)
{
    size_t inUse = 0, shortCount = 0;
    for (const StoredFrame& f : mStored) {
        inUse += f.Has(CH2HostRefLists::kShortTerm) || f.Has(CH2HostRefLists::kLongTerm) ? 1 : 0;
        shortCount += f.Has(CH2HostRefLists::kShortTerm) ? 1 : 0;
    }
    if (inUse < mMaxNumRefFrames || shortCount == 0)
        return;
    // The short-term frame, pair or field with the smallest FrameNumWrap leaves.
    StoredFrame* oldest = nullptr;
    // FrameNumWrap puts frame numbers above the current one before it: with a maximum of 16 and
    // current number 2, a stored 14 counts as -2 and leaves before a stored 1.
    for (StoredFrame& f : mStored)
        if (f.Has(CH2HostRefLists::kShortTerm) &&
            (oldest == nullptr || CH2HostRefLists::FrameNumWrap(f.frameNum, currFrameNum, mMaxFrameNum) <
                                      CH2HostRefLists::FrameNumWrap(oldest->frameNum, currFrameNum, mMaxFrameNum)))
            oldest = &f;
    for (int parity : {1, 2})
        if (oldest->mark[parity] == CH2HostRefLists::kShortTerm)
            oldest->mark[parity] = CH2HostRefLists::kUnused;
}

void CH2HostFrameMarking::DropLongTermIndex(int32_t idx, const StoredFrame* keep)
{
    for (StoredFrame& f : mStored)
        if (&f != keep && f.longTermFrameIdx == idx)
            for (int parity : {1, 2})
                if (f.mark[parity] == CH2HostRefLists::kLongTerm)
                    f.mark[parity] = CH2HostRefLists::kUnused;
}

void CH2HostFrameMarking::Refresh()
{
    std::erase_if(mStored, [](const StoredFrame& f) {
        return f.mark[1] == CH2HostRefLists::kUnused && f.mark[2] == CH2HostRefLists::kUnused;
    });
    mRefs.clear();
    // Unmarked frames are gone by now, so equal marks mean two reference fields of one kind. A
    // frame with a single marked field, or one of each kind, stays in mStored for field slices but
    // is left out here.
    for (const StoredFrame& f : mStored)
        if (f.mark[1] == f.mark[2])
            mRefs.push_back({f.id, f.frameNum, f.mark[1] == CH2HostRefLists::kLongTerm, f.longTermFrameIdx,
                             std::min(f.fieldPoc[1], f.fieldPoc[2])});
}

bool CH2HostFrameMarking::MarkReference(int id, const H2HostSliceHeader& h, int32_t poc)
{
    mOperation5 = false;
    const int parity = Parity(h);
    // The frame of a second field's first one, when that is a reference.
    auto own = std::find_if(mStored.begin(), mStored.end(), [id](const StoredFrame& f) { return f.id == id; });
    StoredFrame current;
    // Working on a copy outside the list keeps the first field's mark and order count while the
    // other entries change.
    if (own != mStored.end()) {
        current = *own;
        mStored.erase(own);
    }
    current.id = id;
    current.frameNum = h.frame_num;
    Mark kind = CH2HostRefLists::kShortTerm;
    bool ok = true;
    if (h.IsIdr()) {
        // An IDR picture discards all earlier references. The long-term limit becomes 0 when the
        // picture itself is long-term, which allows index 0 alone, and -1 otherwise.
        mStored.clear();
        current.mark[1] = current.mark[2] = CH2HostRefLists::kUnused;
        kind = h.long_term_reference_flag ? CH2HostRefLists::kLongTerm : CH2HostRefLists::kShortTerm;
        mMaxLongTermFrameIdx = h.long_term_reference_flag ? 0 : -1;
        current.longTermFrameIdx = 0;
    } else if (!h.adaptive_ref_pic_marking_mode_flag) {
        // The second field of a pair whose first field is short-term joins it
        // without the window.
        const bool joins = parity != 0 && current.mark[3 - parity] == CH2HostRefLists::kShortTerm;
        if (!joins) {
            // The window counts the frame of the first field too.
            mStored.push_back(current);
            SlidingWindow(h.frame_num);
            current = mStored.back();
            mStored.pop_back();
        }
    } else {
        // The current frame takes part as the first field's frame; picture
        // numbers of fields count in twos.
        mStored.push_back(current);
        // The loop below neither adds nor removes entries, so this index stays right until the
        // entry is taken out again.
        const size_t self = mStored.size() - 1;
        // A second field with frame_num 5 has number 11; a difference of 1 gives picNumX 10, the
        // opposite-parity field of the same frame. That is why the current frame has to be in the
        // list.
        const int32_t currPicNum = parity != 0 ? 2 * int32_t(h.frame_num) + 1 : int32_t(h.frame_num);
        for (const H2HostSliceHeader::Marking& m : h.markings) {
            const int32_t picNumX = currPicNum - int32_t(m.difference_of_pic_nums_minus1 + 1);
            const uint32_t op = m.memory_management_control_operation;
            if (op == 0)
                break;
            if (op == 1 || op == 2) {
                const Picked p = op == 1 ? ShortTerm(picNumX, h) : LongTerm(int32_t(m.long_term_pic_num), h);
                ok = p.frame != nullptr;
                if (ok)
                    Set(p, CH2HostRefLists::kUnused);
            } else if (op == 3) {
                const Picked p = ShortTerm(picNumX, h);
                const int32_t idx = int32_t(m.long_term_frame_idx);
                ok = p.frame != nullptr && idx <= mMaxLongTermFrameIdx;
                if (ok) {
                    // A field of a pair whose other field already holds the index keeps it.
                    DropLongTermIndex(idx, parity != 0 ? p.frame : nullptr);
                    // A frame stores one long-term index for both fields, so a second field that
                    // asks for a different one is refused.
                    if (p.frame->Has(CH2HostRefLists::kLongTerm) && p.frame->longTermFrameIdx != idx)
                        ok = false;
                    p.frame->longTermFrameIdx = idx;
                    Set(p, CH2HostRefLists::kLongTerm);
                }
            } else if (op == 4) {
                // The limit is sent plus 1: a value of 2 keeps indexes 0 and 1, and 0 leaves -1,
                // which drops all long-term marks.
                mMaxLongTermFrameIdx = int32_t(m.max_long_term_frame_idx_plus1) - 1;
                for (StoredFrame& f : mStored)
                    if (f.longTermFrameIdx > mMaxLongTermFrameIdx)
                        for (int q : {1, 2})
                            if (f.mark[q] == CH2HostRefLists::kLongTerm)
                                f.mark[q] = CH2HostRefLists::kUnused;
            } else if (op == 5) {
                // This covers the first field of the current frame too, as its entry is in the
                // list.
                for (StoredFrame& f : mStored)
                    f.mark[1] = f.mark[2] = CH2HostRefLists::kUnused;
                mMaxLongTermFrameIdx = -1;
                mOperation5 = true;
            } else if (op == 6) {
                const int32_t idx = int32_t(m.long_term_frame_idx);
                ok = idx <= mMaxLongTermFrameIdx;
                if (ok) {
                    StoredFrame& mine = mStored[self];
                    DropLongTermIndex(idx, parity != 0 ? &mine : nullptr);
                    if (mine.Has(CH2HostRefLists::kLongTerm) && mine.longTermFrameIdx != idx)
                        ok = false;
                    // The mark itself is set after the loop, together with the order count.
                    kind = CH2HostRefLists::kLongTerm;
                    mine.longTermFrameIdx = idx;
                }
            } else {
                ok = false;
            }
            if (!ok)
                break;
        }
        current = mStored[self];
        mStored.erase(mStored.begin() + std::ptrdiff_t(self));
    }
    // The entry goes back so that a first field is not lost, but the new picture gets no mark; if
    // nothing else in the entry is marked, Refresh removes it.
    if (!ok) {
        mStored.push_back(current);
        Refresh();
        return false;
    }
    if (mOperation5) {
        // The picture counts as frame_num 0 with its counts reduced.
        current.frameNum = 0;
        poc = 0;
    }
    // A frame sets both fields with the same order count, while a field leaves its partner
    // untouched.
    for (int q : {1, 2})
        if (parity == 0 || parity == q) {
            current.mark[q] = kind;
            current.fieldPoc[q] = poc;
        }
    mStored.push_back(current);
    Refresh();
    // Too many frames after explicit operations also gives false, though the new picture has been
    // stored.
    return mStored.size() <= mMaxNumRefFrames;
}
