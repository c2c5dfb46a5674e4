/*
 * Builds the reference lists of a slice in two steps: an init method orders the references and
 * fits the list to its active size, then a modify method applies the header's commands to that
 * list. Frame slices work with plain ids, field slices with an id and a parity. Both modify
 * methods share one command loop and differ in how a picture number is looked up and in the range
 * it wraps in. The methods keep no state between calls; everything they need comes in as
 * arguments.
 */
#include "tests/support/decoderkernels/h264host/CH2HostRefLists.h"

#include <algorithm>
#include <optional>

namespace {

using Frame = CH2HostRefLists::Frame;

void Fit(std::vector<int>& list, size_t numActive) { list.resize(numActive, -1); }

// The pointers lead into refs, so they hold only while that vector stays unchanged.
std::vector<const Frame*> LongTerm(const std::vector<Frame>& refs)
{
    std::vector<const Frame*> out;
    for (const Frame& f : refs)
        if (f.longTerm)
            out.push_back(&f);
    std::sort(out.begin(), out.end(),
              [](const Frame* a, const Frame* b) { return a->longTermFrameIdx < b->longTermFrameIdx; });
    return out;
}

// The modification loop of frame and of field lists: each command names a
// short-term entry by a picture number predicted from the last one (with
// wrap-around) or a long-term entry by its number; the entry goes in at the
// next index and its later copy leaves the list. findShort and findLong
// return the entry of a number, or nothing. False for a damaged command.
template <class Ref, class FindShort, class FindLong>
bool ApplyModifications(std::vector<Ref>& list, const std::vector<H2HostSliceHeader::Modification>& commands,
                        int32_t maxPicNum, int32_t currPicNum, const Ref& empty, FindShort findShort,
                        FindLong findLong)
{
    // The incoming length is taken as the active count, so the list must already have been fitted
    // by an init method.
    const size_t numActive = list.size();
    int32_t picNumPred = currPicNum;
    size_t refIdx = 0;
    for (const H2HostSliceHeader::Modification& m : commands) {
        if (m.modification_of_pic_nums_idc == 3)
            break;
        // Each command fills one index, so more commands than active entries count as damage. On a
        // false return the commands before the bad one have already changed the list.
        if (m.modification_of_pic_nums_idc > 3 || refIdx >= numActive)
            return false;
        std::optional<Ref> pick;
        if (m.modification_of_pic_nums_idc < 2) {
            const int32_t diff = int32_t(m.abs_diff_pic_num_minus1) + 1;
            if (diff > maxPicNum)
                return false;
            // The prediction lies in 0 to maxPicNum - 1 and diff is at most maxPicNum, so one
            // correction brings the result back into range.
            int32_t noWrap = m.modification_of_pic_nums_idc == 0 ? picNumPred - diff : picNumPred + diff;
            if (noWrap < 0)
                noWrap += maxPicNum;
            else if (noWrap >= maxPicNum)
                noWrap -= maxPicNum;
            // The prediction keeps the value before it is mapped to a negative number. With
            // maxPicNum 16, current 2 and prediction 2, subtracting 5 gives -3, kept as 13; since
            // 13 is above 2, the lookup asks for -3.
            picNumPred = noWrap;
            pick = findShort(noWrap > currPicNum ? noWrap - maxPicNum : noWrap);
        } else {
            pick = findLong(int32_t(m.long_term_pic_num));
        }
        if (!pick)
            return false;
        // Insert at refIdx, then drop the later copy of the same entry.
        list.insert(list.begin() + std::ptrdiff_t(refIdx), *pick);
        // The search starts behind the new entry, so entries placed by earlier commands stay.
        // Naming 9 twice on {5, 7, 9} gives {9, 5, 7} and then {9, 9, 5}.
        ++refIdx;
        for (size_t i = refIdx; i < list.size(); ++i)
            if (list[i] == *pick) {
                list.erase(list.begin() + std::ptrdiff_t(i));
                break;
            }
        // The insertion made the list one longer. If a later copy was erased the size is right
        // again; otherwise this drops the last entry.
        list.resize(numActive, empty);
    }
    return true;
}

}  // namespace

int32_t CH2HostRefLists::PicNum(const Frame& f, uint32_t currFrameNum, uint32_t maxFrameNum)
{
    // A frame_num above the current one was assigned before the counter wrapped. With a maximum of
    // 16 and current 2, 14 becomes -2 and so sorts as older than 0 and 1.
    return f.frameNum > currFrameNum ? int32_t(f.frameNum) - int32_t(maxFrameNum) : int32_t(f.frameNum);
}

std::vector<int> CH2HostRefLists::InitP(const std::vector<Frame>& refs, uint32_t currFrameNum, uint32_t maxFrameNum,
                                        size_t numActive)
{
    std::vector<const Frame*> shortTerm;
    for (const Frame& f : refs)
        if (!f.longTerm)
            shortTerm.push_back(&f);
    // Sorting by PicNum instead of frame_num keeps the order right across a wrap: for current 2 of
    // 16, frames 14, 0 and 1 come out as 1, 0, 14.
    std::sort(shortTerm.begin(), shortTerm.end(), [&](const Frame* a, const Frame* b) {
        return PicNum(*a, currFrameNum, maxFrameNum) > PicNum(*b, currFrameNum, maxFrameNum);
    });
    std::vector<int> list;
    for (const Frame* f : shortTerm)
        list.push_back(f->id);
    for (const Frame* f : LongTerm(refs))
        list.push_back(f->id);
    Fit(list, numActive);
    return list;
}

void CH2HostRefLists::InitB(const std::vector<Frame>& refs, int32_t currPoc, size_t numActive0, size_t numActive1,
                            std::vector<int>& list0, std::vector<int>& list1)
{
    std::vector<const Frame*> before, after;
    // The test is strict, so a frame whose count equals the current one goes into the second
    // group.
    for (const Frame& f : refs)
        if (!f.longTerm)
            (f.poc < currPoc ? before : after).push_back(&f);
    std::sort(before.begin(), before.end(), [](const Frame* a, const Frame* b) { return a->poc > b->poc; });
    std::sort(after.begin(), after.end(), [](const Frame* a, const Frame* b) { return a->poc < b->poc; });
    const std::vector<const Frame*> longTerm = LongTerm(refs);
    list0.clear();
    list1.clear();
    for (const Frame* f : before)
        list0.push_back(f->id);
    for (const Frame* f : after)
        list0.push_back(f->id);
    for (const Frame* f : after)
        list1.push_back(f->id);
    for (const Frame* f : before)
        list1.push_back(f->id);
    for (const Frame* f : longTerm) {
        list0.push_back(f->id);
        list1.push_back(f->id);
    }
    // The comparison has to see the full lists, before they are cut. With counts 8, 4, 0 all
    // before the current picture, both lists start equal and list 1 becomes 4, 8, 0; an active
    // size of 1 then leaves 4, which cutting first would have lost.
    if (list1.size() > 1 && list1 == list0)
        std::swap(list1[0], list1[1]);
    Fit(list0, numActive0);
    Fit(list1, numActive1);
}

bool CH2HostRefLists::Modify(std::vector<int>& list, const std::vector<H2HostSliceHeader::Modification>& commands,
                             const std::vector<Frame>& refs, uint32_t currFrameNum, uint32_t maxFrameNum)
{
    // For frames, picture numbers run up to maxFrameNum, the current one is frame_num itself, and
    // a long-term frame is named by its longTermFrameIdx.
    return ApplyModifications(
        list, commands, int32_t(maxFrameNum), int32_t(currFrameNum), -1,
        [&](int32_t picNum) {
            // The scan does not stop at a match, so if two frames share a number the last one is
            // taken.
            std::optional<int> pick;
            for (const Frame& f : refs)
                if (!f.longTerm && PicNum(f, currFrameNum, maxFrameNum) == picNum)
                    pick = f.id;
            return pick;
        },
        [&](int32_t longTermPicNum) {
            std::optional<int> pick;
            for (const Frame& f : refs)
                if (f.longTerm && f.longTermFrameIdx == longTermPicNum)
                    pick = f.id;
            return pick;
        });
}

std::vector<CH2HostRefLists::FieldRef> CH2HostRefLists::AlternateFields(const std::vector<FieldFrame>& ordered,
                                                                        int currentParity)
{
    std::vector<FieldRef> out;
    // Indexed by parity, with entry 0 unused. The two cursors move independently, so a frame
    // lacking one field is skipped for that parity without holding up the other.
    size_t next[3] = {0, 0, 0};  // per parity, the next frame to look at
    auto take = [&](int parity) {
        // The cursor is a reference into next, so the position survives between calls. For frames
        // A (both fields), B (top only) and C (both), starting from top, the order is A top, A
        // bottom, B top, C bottom, C top.
        for (size_t& i = next[parity]; i < ordered.size(); ++i) {
            const FieldFrame& f = ordered[i];
            if (parity == 1 ? f.topRef : f.bottomRef) {
                out.push_back({f.id, parity});
                // Stepping past the frame keeps the same field from being taken twice.
                ++i;
                return true;
            }
        }
        return false;
    };
    int parity = currentParity;
    while (true) {
        if (!take(parity)) {
            // This parity is used up: the other one's fields in order.
            while (take(3 - parity)) {
            }
            break;
        }
        parity = 3 - parity;
    }
    return out;
}

int32_t CH2HostRefLists::FrameNumWrap(uint32_t frameNum, uint32_t currFrameNum, uint32_t maxFrameNum)
{
    // The same wrap rule as PicNum, on a bare frame_num so that field slices can use it too.
    return frameNum > currFrameNum ? int32_t(frameNum) - int32_t(maxFrameNum) : int32_t(frameNum);
}

int32_t CH2HostRefLists::FieldPicNum(const StoredFrame& f, int parity, int currentParity, uint32_t currFrameNum,
                                     uint32_t maxFrameNum)
{
    // Doubling leaves the low bit free for parity. Frame_num 14 with current 2 of 16 wraps to -2,
    // giving -3 for the same parity and -4 for the other.
    return 2 * FrameNumWrap(f.frameNum, currFrameNum, maxFrameNum) + (parity == currentParity ? 1 : 0);
}

int32_t CH2HostRefLists::FieldLongTermPicNum(const StoredFrame& f, int parity, int currentParity)
{
    // Long-term indices do not wrap: index 1 gives 3 for the same parity and 2 for the other.
    return 2 * f.longTermFrameIdx + (parity == currentParity ? 1 : 0);
}

namespace {

using StoredFrame = CH2HostRefLists::StoredFrame;
using FieldRef = CH2HostRefLists::FieldRef;

// The fields of one kind of the ordered frames, alternated from parity.
std::vector<FieldRef> AlternateKind(const std::vector<const StoredFrame*>& ordered, CH2HostRefLists::Mark kind,
                                    int parity)
{
    // The kind is tested per field. A frame with one short-term and one long-term field thus
    // appears in both runs, each time with just the matching field.
    std::vector<CH2HostRefLists::FieldFrame> frames;
    for (const StoredFrame* f : ordered)
        frames.push_back({f->id, f->mark[1] == kind, f->mark[2] == kind});
    return CH2HostRefLists::AlternateFields(frames, parity);
}

// The order count of a frame as its short-term fields give it.
int32_t ShortTermPoc(const StoredFrame& f)
{
    if (f.mark[1] == CH2HostRefLists::kShortTerm && f.mark[2] == CH2HostRefLists::kShortTerm)
        return std::min(f.fieldPoc[1], f.fieldPoc[2]);
    // Here at most one field is short-term. Callers pass frames that have at least one, so if it
    // is not the top field it is the bottom one.
    return f.mark[1] == CH2HostRefLists::kShortTerm ? f.fieldPoc[1] : f.fieldPoc[2];
}

}  // namespace

void CH2HostRefLists::InitFields(const std::vector<StoredFrame>& frames, const H2HostSliceHeader& h,
                                 uint32_t maxFrameNum, int32_t currPoc, size_t numActive0, size_t numActive1,
                                 std::vector<FieldRef> (&lists)[2])
{
    const int parity = h.bottom_field_flag ? 2 : 1;
    std::vector<const StoredFrame*> shortTerm, longTerm;
    for (const StoredFrame& f : frames) {
        // Two separate tests, not an either-or, because the fields of one frame may be marked
        // differently.
        if (f.Has(kShortTerm))
            shortTerm.push_back(&f);
        if (f.Has(kLongTerm))
            longTerm.push_back(&f);
    }
    std::sort(longTerm.begin(), longTerm.end(),
              [](const StoredFrame* a, const StoredFrame* b) { return a->longTermFrameIdx < b->longTermFrameIdx; });
    std::vector<const StoredFrame*> ordered[2];
    if (h.IsP()) {
        // When the second field of a frame is decoded, the first field's frame has the current
        // frame_num, the highest wrapped value, and so leads the order.
        ordered[0] = shortTerm;
        std::sort(ordered[0].begin(), ordered[0].end(), [&](const StoredFrame* a, const StoredFrame* b) {
            return FrameNumWrap(a->frameNum, h.frame_num, maxFrameNum) >
                   FrameNumWrap(b->frameNum, h.frame_num, maxFrameNum);
        });
    } else {
        // A field's own first field has the same count: it goes before.
        std::vector<const StoredFrame*> before, after;
        // Unlike InitB, equality counts as before.
        for (const StoredFrame* f : shortTerm)
            (ShortTermPoc(*f) <= currPoc ? before : after).push_back(f);
        std::sort(before.begin(), before.end(),
                  [](const StoredFrame* a, const StoredFrame* b) { return ShortTermPoc(*a) > ShortTermPoc(*b); });
        std::sort(after.begin(), after.end(),
                  [](const StoredFrame* a, const StoredFrame* b) { return ShortTermPoc(*a) < ShortTermPoc(*b); });
        ordered[0] = before;
        ordered[0].insert(ordered[0].end(), after.begin(), after.end());
        ordered[1] = after;
        ordered[1].insert(ordered[1].end(), before.begin(), before.end());
    }
    // The long-term run is the same for both lists, so it is built once and appended after the
    // short-term fields.
    const std::vector<FieldRef> longFields = AlternateKind(longTerm, kLongTerm, parity);
    for (int list = 0; list < 2; ++list) {
        lists[list].clear();
        // A P slice leaves list 1 empty here; the resize at the end still fills it to numActive1.
        if (list == 1 && !h.IsB())
            continue;
        lists[list] = AlternateKind(ordered[list], kShortTerm, parity);
        lists[list].insert(lists[list].end(), longFields.begin(), longFields.end());
    }
    // As with frames, equality is judged on the complete lists, before the resize below can
    // shorten them.
    if (h.IsB() && lists[1].size() > 1 && lists[0] == lists[1])
        std::swap(lists[1][0], lists[1][1]);
    lists[0].resize(numActive0, FieldRef{-1, 0});
    lists[1].resize(numActive1, FieldRef{-1, 0});
}

bool CH2HostRefLists::ModifyFields(std::vector<FieldRef>& list,
                                   const std::vector<H2HostSliceHeader::Modification>& commands,
                                   const std::vector<StoredFrame>& frames, uint32_t currFrameNum,
                                   uint32_t maxFrameNum, int currentParity)
{
    // Field numbers cover twice the range, and the current field counts as 2 * frame_num + 1. With
    // frame_num 3 that is 7, so a command subtracting 1 asks for 6, the opposite-parity field of
    // the same frame_num.
    return ApplyModifications(
        list, commands, 2 * int32_t(maxFrameNum), 2 * int32_t(currFrameNum) + 1, FieldRef{-1, 0},
        [&](int32_t picNum) {
            // The mark is checked on the field itself, so a frame with one reference field can be
            // named only through that field.
            std::optional<FieldRef> pick;
            for (const StoredFrame& f : frames)
                for (int parity : {1, 2})
                    if (f.mark[parity] == kShortTerm &&
                        FieldPicNum(f, parity, currentParity, currFrameNum, maxFrameNum) == picNum)
                        pick = FieldRef{f.id, parity};
            return pick;
        },
        [&](int32_t longTermPicNum) {
            std::optional<FieldRef> pick;
            for (const StoredFrame& f : frames)
                for (int parity : {1, 2})
                    if (f.mark[parity] == kLongTerm && FieldLongTermPicNum(f, parity, currentParity) == longTermPicNum)
                        pick = FieldRef{f.id, parity};
            return pick;
        });
}
