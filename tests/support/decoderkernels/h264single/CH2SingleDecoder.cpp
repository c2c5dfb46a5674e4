/*
 * Decodes an H.264 stream picture by picture, running each slice through a kernel on a slice
 * context filled here. Decode groups the slices into pictures, computes order counts and gives
 * each frame an id. For each slice it then builds the tag, the reference lists and the direct and
 * weight tables before the kernel runs. After the last slice come the picture callback, reference
 * marking and output, in that order. Reference lists and marking name frames by id, and the frames
 * map turns an id into planes and order counts. Finished frames are put in output order at the
 * very end.
 */
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"

#include "portable-core/decoderkernels/h264common/H2Colocated.h"
#include "portable-core/decoderkernels/h264common/H2RefEntry.h"
#include "portable-core/decoderkernels/h264common/H2RefPicture.h"
#include "portable-core/decoderkernels/h264common/H2SliceTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDeblockSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostFrameMarking.h"
#include "tests/support/decoderkernels/h264host/CH2HostInterpolation.h"
#include "tests/support/decoderkernels/h264host/CH2HostNeighbourArrays.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostPoc.h"
#include "tests/support/decoderkernels/h264host/CH2HostRefLists.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceTags.h"
#include "tests/support/decoderkernels/h264host/CH2HostWeightTables.h"
#include "tests/support/decoderkernels/h264single/CH2SingleIntraDecoder.h"

#include <algorithm>
#include <map>

namespace {

// A decoded frame while it may still be referenced or co-located.
struct Decoded {
    // planes points into this picture's memory, so the two must live and go together.
    std::unique_ptr<CH2HostPicture> picture;
    H2RefPicture planes{};
    int32_t poc = 0;  // of the frame: the smaller of the two
    // Indexed by parity, so [0] stays unused.
    int32_t fieldPoc[3] = {};  // [1] top, [2] bottom
    bool fieldCoded = false;   // decoded as two field pictures
    int run = 0;               // of its output: a reset by operation 5 starts a new one
    // The lists of the last slice of each structure (0 frame, 1 top, 2
    // bottom), which direct prediction of later pictures reads through its
    // motion words.
    std::vector<CH2HostRefLists::FieldRef> lists[3][2];
};

using Ref = CH2HostRefLists::FieldRef;  // parity 0: a frame

// A finished frame's bytes with its sort key: run, then order count, then order of completion.
struct Output {
    int run;  // pictures between IDR pictures or resets
    int32_t poc;
    size_t order;
    std::vector<uint8_t> bytes;
};

}  // namespace

// What Decode carries from picture to picture. It is built anew in each call, so no reference,
// order count or waiting field passes from one stream to the next.
struct CH2SingleDecoder::State {
    // References into a std::map stay valid while other frames are added or erased. Ids come from
    // nextId, which only grows, so an old id never names a newer frame.
    std::map<int, Decoded> frames;  // by id
    std::unique_ptr<CH2HostFrameMarking> marking;
    CH2HostPoc poc;
    // Reused from picture to picture while the width stays the same.
    std::unique_ptr<CH2HostNeighbourArrays> arrays;
    int arraysWidth = 0;
    std::vector<Output> outputs;
    int run = 0;
    int nextId = 0;
    // -1 when no first field waits.
    int pendingField = -1;  // id of a frame whose second field may follow
    int pendingParity = 0;
    uint32_t pendingFrameNum = 0;
    int sequenceWidth = 0, sequenceHeight = 0;  // in macroblocks, since the last IDR picture
};

CH2SingleDecoder::CH2SingleDecoder() : CH2SingleDecoder(Options()) {}

CH2SingleDecoder::CH2SingleDecoder(const Options& options)
    : mOptions(options), mTables(options.sharedTables, options.sharedShuffles)
{
}

CH2SingleDecoder::~CH2SingleDecoder() = default;

namespace {

// The stored frames of field slices with the order counts of their pictures.
std::vector<CH2HostRefLists::StoredFrame> Stored(const CH2HostFrameMarking& marking,
                                                 const std::map<int, Decoded>& decoded)
{
    // The marking supplies ids and marks; the order counts come from the frames map.
    std::vector<CH2HostRefLists::StoredFrame> stored = marking.FieldReferences();
    // The lookup by id relies on dropUnused, which keeps each frame that FieldReferences lists.
    for (CH2HostRefLists::StoredFrame& f : stored)
        for (int parity : {1, 2})
            f.fieldPoc[parity] = decoded.at(f.id).fieldPoc[parity];
    return stored;
}

}  // namespace

// Returns true with the frames in output order in mFrames, or false with the reason in error,
// which is written only on failure. A stream without slices succeeds with no frames.
bool CH2SingleDecoder::Decode(const CH2HostStream& stream, std::string& error)
{
    // mFrames is filled again only after the last picture, so a failed call leaves it empty.
    mFrames.clear();
    State state;
    const CH2HostDecodeTables& decodeTables = mTables.DecodeTables();
    const H2IntraShuffleTable& shuffles = mTables.Shuffles();
    const std::vector<CH2HostStream::Slice>& slices = stream.Slices();
    // Returns false so that a check can report and leave in one statement. The index counts slices
    // from 0 over the whole stream.
    auto sliceError = [&](size_t index, const std::string& what) {
        error = "slice " + std::to_string(index) + ": " + what;
        return false;
    };
    // A frame is output once complete; frames no longer referenced leave.
    auto output = [&](int id) {
        // Looks the frame up by id, so it has to run before dropUnused can erase the frame.
        Decoded& d = state.frames.at(id);
        // The bytes are taken at once, because the frame may be gone long before the final sort.
        // outputs.size() before the push is the completion order.
        state.outputs.push_back({d.run, d.poc, state.outputs.size(), d.picture->FrameBytes()});
    };
    // Needs state.marking, which exists from the first picture on.
    auto dropUnused = [&]() {
        for (auto it = state.frames.begin(); it != state.frames.end();) {
            const auto& refs = state.marking->FieldReferences();
            // A waiting first field keeps its frame even when nothing refers to it: the second
            // field still has to be decoded into the same planes.
            const bool kept = it->first == state.pendingField ||
                              std::any_of(refs.begin(), refs.end(),
                                          [&](const CH2HostRefLists::StoredFrame& f) { return f.id == it->first; });
            // erase invalidates the iterator it is given, so the walk goes on from the one it
            // returns.
            it = kept ? std::next(it) : state.frames.erase(it);
        }
    };

    for (size_t first = 0; first < slices.size();) {
        // The picture: its slices up to the next first_mb_in_slice 0.
        size_t end = first + 1;
        // First addresses 0, 40, 80, 0 make one picture of three slices and begin the next. The
        // first slice of a group is taken whatever its address; one that does not start at 0 fails
        // the check against reached below.
        while (end < slices.size() && slices[end].header.first_mb_in_slice != 0)
            ++end;
        // The first slice's header and parameter set speak for the picture; the later slices are
        // compared with the shape derived from them.
        const CH2HostStream::Slice& lead = slices[first];
        const H2HostSps& sps = lead.sps;
        const H2HostSliceHeader& leadHeader = lead.header;
        const bool field = leadHeader.field_pic_flag;
        // 0 frame, 1 top, 2 bottom: the same numbers index the picture's views, fieldPoc and
        // Decoded::lists.
        const int parity = field ? (leadHeader.bottom_field_flag ? 2 : 1) : 0;
        // The sequence flag has no effect on field pictures, so MBAFF is a matter of the single
        // picture.
        const bool mbaff = sps.mb_adaptive_frame_field_flag && !field;
        // The second field of a pair, or a new frame.
        const bool second = field && state.pendingField >= 0 && parity != state.pendingParity &&
                            leadHeader.frame_num == state.pendingFrameNum && !leadHeader.IsIdr();
        // The waiting field found no partner, so its frame goes out with one field decoded.
        // pendingField is cleared before dropUnused, which would otherwise keep the frame.
        if (state.pendingField >= 0 && !second) {
            output(state.pendingField);
            state.pendingField = -1;
            dropUnused();
        }
        // Only an IDR picture begins a new size: every reference has the
        // size of the pictures that predict from it.
        if (state.marking != nullptr && !leadHeader.IsIdr() &&
            (sps.PicWidthInMbs() != state.sequenceWidth || sps.FrameHeightInMbs() != state.sequenceHeight))
            return sliceError(first, "a picture of another size than the one before it, without an IDR picture");
        // A fresh marking drops all earlier references, as an IDR picture demands. A stream that
        // opens with another kind of picture gets its marking here too. A second field must keep
        // the existing one, which holds its first field.
        if (!second && (state.marking == nullptr || leadHeader.IsIdr())) {
            state.marking = std::make_unique<CH2HostFrameMarking>(sps.max_num_ref_frames, sps.MaxFrameNum());
            state.sequenceWidth = sps.PicWidthInMbs();
            state.sequenceHeight = sps.FrameHeightInMbs();
        }
        // Order counts restart at an IDR picture and cannot be compared with earlier ones, hence a
        // new run.
        if (!second && leadHeader.IsIdr())
            ++state.run;
        // Compute and Finish, further down, enclose each picture in decoding order; the counts
        // used by the slices are those from before any reset.
        const CH2HostPoc::Counts counts = state.poc.Compute(sps, leadHeader);
        const int32_t currPoc = counts.Picture(leadHeader);

        const int width = sps.PicWidthInMbs(), frameHeight = sps.FrameHeightInMbs();
        // A frame of 68 macroblock rows has fields of 34.
        const int height = field ? frameHeight / 2 : frameHeight;
        // The second field shares the id of the first, and so its planes and its entry in the map.
        const int id = second ? state.pendingField : state.nextId++;
        Decoded& current = state.frames[id];
        if (!second) {
            // Allocated at frame height even for a field picture, since both fields live in the
            // same planes.
            current.picture = std::make_unique<CH2HostPicture>(width, frameHeight);
            const H2StructureView& frameView = current.picture->View(0);
            current.planes = {frameView.mPlaneY, frameView.mPlaneCb, frameView.mPlaneCr};
            current.fieldCoded = field;
            current.run = state.run;
            // Both start as this picture's count, so that an unpaired field's frame gets that
            // count and not 0. A top field at 8 gives min(8, 8) = 8, and a bottom field at 7
            // arriving later lowers it to 7.
            current.fieldPoc[1] = current.fieldPoc[2] = currPoc;
            // Field views find co-located rows one frame map row up (see ColAt).
            for (int view : {1, 2})
                current.picture->View(view).mColRowOffset = -current.picture->MbStride();
        }
        // A second field writes its own entry only and leaves the first field's count alone.
        if (field)
            current.fieldPoc[parity] = currPoc;
        else {
            current.fieldPoc[1] = counts.top;
            current.fieldPoc[2] = counts.bottom;
        }
        current.poc = std::min(current.fieldPoc[1], current.fieldPoc[2]);
        if (state.arrays == nullptr || state.arraysWidth != width) {
            state.arrays = std::make_unique<CH2HostNeighbourArrays>(width, current.picture->MbStride());
            state.arraysWidth = width;
        }
        // Tags are chosen afresh for each picture, so a second field does not continue those of
        // the first.
        CH2HostSliceTags tags(width, height, mbaff);
        tags.StartPicture();
        // In macroblocks of the structure: for a field, half of the frame's.
        const int32_t pictureSize = width * height;
        // The address where the next slice has to start, taken from what the kernel returned for
        // the slice before.
        int32_t reached = 0;
        std::vector<H2HostDeblockSlice> deblockSlices;

        for (size_t index = first; index < end; ++index) {
            const CH2HostStream::Slice& slice = slices[index];
            const H2HostSliceHeader& h = slice.header;
            H2HostPreparedSlice prepared;
            CH2HostSliceSetup::Options setup;
            setup.byteShuffles = mOptions.byteShuffles;
            if (const H2HostResult result = CH2HostSliceSetup::Prepare(slice, setup, prepared); !result.IsOk())
                return sliceError(index, result.reason);
            if (prepared.Shape() != H2HostPictureShape{width, pictureSize, mbaff, field} || prepared.view != parity)
                return sliceError(index, H2HostPictureShape::kOther);
            // Slices have to join without gap or overlap: after one that ended at 120, a start at
            // 130 or at 110 is refused.
            if (prepared.mbAddr != reached)
                return sliceError(index, "starts at " + std::to_string(prepared.mbAddr) +
                                             " after a slice that ended at " + std::to_string(reached));
            const int view = prepared.view;

            // The tag: none of the earlier slices bordering this one has it.
            const int32_t nextFirst = index + 1 < end ? int32_t(slices[index + 1].header.first_mb_in_slice) : -1;
            std::vector<int> addresses;
            for (int32_t a = prepared.mbAddr; a >= 0 && a < pictureSize && a != nextFirst &&
                                              int32_t(addresses.size()) < pictureSize;
                 a = prepared.nextMbAddr[size_t(a)])
                addresses.push_back(a);
            CH2HostSliceTags::Choice choice = tags.Choose(addresses);
            // With this option the tag is the slice's index in the picture modulo 16, with nothing
            // to rewrite: slice 17 gets tag 1.
            if (mOptions.tagsByIndex)
                choice = {uint32_t((index - first) & 15), {}};
            // Earlier slices' words are changed before this slice's kernel runs and can read them
            // as neighbours.
            if (!choice.rewrite.empty())
                tags.RewriteWords(current.picture->View(view), choice);
            tags.Commit(addresses, choice.tag, &choice);
            prepared.sliceTag = choice.tag;

            // Reference lists of frames or fields, then their entries.
            const std::vector<CH2HostRefLists::Frame>& refs = state.marking->References();
            // Marking has already run for the first field when the second is decoded, which lets
            // the second refer to it.
            const std::vector<CH2HostRefLists::StoredFrame> stored = Stored(*state.marking, state.frames);
            const uint32_t maxFrameNum = sps.MaxFrameNum();
            std::vector<Ref> lists[2];
            // The counts are 0 for a list the slice type does not use: a P slice with
            // num_ref_idx_l0_active_minus1 2 has n0 3 and n1 0.
            const size_t n0 = h.IsI() ? 0 : size_t(h.num_ref_idx_l0_active_minus1) + 1;
            const size_t n1 = h.IsB() ? size_t(h.num_ref_idx_l1_active_minus1) + 1 : 0;
            if (field && !h.IsI()) {
                // The field functions fill lists with ids and parities directly; the frame branch
                // below works on bare ids and adds parity 0 at its end, so later steps see one
                // form.
                CH2HostRefLists::InitFields(stored, h, maxFrameNum, currPoc, n0, n1, lists);
                for (int list = 0; list < 2; ++list)
                    if (!lists[list].empty() && h.ref_pic_list_modification_flag[list] &&
                        !CH2HostRefLists::ModifyFields(lists[list], h.modifications[list], stored, h.frame_num,
                                                       maxFrameNum, parity))
                        return sliceError(index, "a list modification names no reference field");
            } else if (!h.IsI()) {
                std::vector<int> ids[2];
                if (h.IsP())
                    ids[0] = CH2HostRefLists::InitP(refs, h.frame_num, maxFrameNum, n0);
                else {
                    // A field pair's order count is the smaller of its fields'.
                    std::vector<CH2HostRefLists::Frame> counted = refs;
                    // The marking is told the count of one picture at a time, which for a pair is
                    // one field's, so the pair's count is taken from the frames map. The change is
                    // made on a copy; Modify below still gets refs as the marking keeps it.
                    for (CH2HostRefLists::Frame& f : counted)
                        f.poc = state.frames.at(f.id).poc;
                    CH2HostRefLists::InitB(counted, currPoc, n0, n1, ids[0], ids[1]);
                }
                for (int list = 0; list < 2; ++list) {
                    // Modification reorders a list that initialisation has already filled, so it
                    // has to come second.
                    if (!ids[list].empty() && h.ref_pic_list_modification_flag[list] &&
                        !CH2HostRefLists::Modify(ids[list], h.modifications[list], refs, h.frame_num, maxFrameNum))
                        return sliceError(index, "a list modification names no reference");
                    for (int refId : ids[list])
                        lists[list].push_back({refId, 0});
                }
            }
            // Long-term: the frame, or the field an entry names.
            auto longTerm = [&](const Ref& r) {
                if (r.parity == 0)
                    return std::any_of(refs.begin(), refs.end(),
                                       [&](const CH2HostRefLists::Frame& f) { return f.id == r.id && f.longTerm; });
                return std::any_of(stored.begin(), stored.end(), [&](const CH2HostRefLists::StoredFrame& f) {
                    return f.id == r.id && f.mark[r.parity] == CH2HostRefLists::kLongTerm;
                });
            };
            // entries and pocs run parallel to lists: position i in each of them is reference
            // index i.
            std::vector<H2RefEntry> entries[2];
            std::vector<CH2HostWeightTables::RefPoc> pocs[2];
            for (int list = 0; list < 2; ++list)
                for (const Ref& r : lists[list]) {
                    const auto it = state.frames.find(r.id);
                    // Refuses negative ids and frames that have left the map. The lookups of list
                    // entries further down use at and rely on this check.
                    if (r.id < 0 || it == state.frames.end())
                        return sliceError(index, "a reference list entry has no frame");
                    // Points at planes inside the map's element, so the referenced frame must stay
                    // in the map until the kernel returns.
                    entries[list].push_back({&it->second.planes, r.parity});
                    // A field is measured by its own count, a frame by the smaller of its two.
                    pocs[list].push_back({r.parity ? it->second.fieldPoc[r.parity] : it->second.poc, longTerm(r)});
                }

            // These records serve the picture callback alone, so they are not gathered without
            // one.
            if (mOptions.picture) {
                H2HostDeblockSlice d;
                const H2HostPps& p = slice.pps;
                d.sliceType = h.SliceKind();
                d.chromaQpIndexOffset = p.chroma_qp_index_offset;
                d.secondChromaQpIndexOffset = p.second_chroma_qp_index_offset;
                d.filterIdc = h.disable_deblocking_filter_idc;
                d.alphaOffsetDiv2 = h.slice_alpha_c0_offset_div2;
                d.betaOffsetDiv2 = h.slice_beta_offset_div2;
                d.transform8x8Mode = p.transform_8x8_mode_flag;
                d.addresses.assign(addresses.begin(), addresses.end());
                // Identities rather than indices are kept, because two slices may give the same
                // picture different reference indices.
                for (int list = 0; list < 2; ++list)
                    for (const Ref& r : lists[list])
                        d.refIds[list].push_back(CH2HostDeblockSetup::RefId(r.id, r.parity));
                deblockSlices.push_back(std::move(d));
            }

            // The slice tables and the context hold raw pointers to vectors and arrays of this
            // loop body. Those vectors must not grow once their data() is taken, and neither
            // structure may be used after this iteration.
            auto sliceTables = std::make_unique<H2SliceTables>();
            CH2HostSliceSetup::FillSliceTables(prepared, *sliceTables);
            for (int list = 0; list < 2; ++list)
                sliceTables->mRefLists[list] = {entries[list].empty() ? nullptr : entries[list].data(),
                                                int32_t(entries[list].size())};

            // MBAFF field macroblocks count fields: frame entry i gives field
            // 2i of the macroblock's parity and 2i + 1 of the other.
            std::vector<CH2HostWeightTables::RefPoc> fieldPocs[3][2];
            if (mbaff)
                for (int k : {1, 2})
                    for (int list = 0; list < 2; ++list)
                        for (size_t i = 0; i < lists[list].size(); ++i) {
                            // For a bottom field macroblock (k 2) and a frame with counts 8 top
                            // and 9 bottom this adds 9, then 8.
                            const Decoded& d = state.frames.at(lists[list][i].id);
                            fieldPocs[k][list].push_back({d.fieldPoc[k], pocs[list][i].longTerm});
                            fieldPocs[k][list].push_back({d.fieldPoc[3 - k], pocs[list][i].longTerm});
                        }

            // The co-located picture of B slices: RefPicList1[0], or for a
            // frame over a field pair the field nearer in order; MBAFF field
            // macroblocks take the field of their own parity.
            std::vector<int16_t> colToL0[3][2], distScale[3];
            // Declared outside the block below because mColMaps keeps a pointer to this array
            // until the kernel has run.
            const void* colMaps[4] = {};
            if (h.IsB() && !lists[1].empty()) {
                const Ref colRef = lists[1][0];
                const Decoded& col = state.frames.at(colRef.id);
                const H2StructureView& colView = col.picture->View(0);
                colMaps[0] = colView.mRefWords[0];
                colMaps[1] = colView.mRefWords[1];
                colMaps[2] = colView.mMvs[0];
                colMaps[3] = colView.mMvs[1];
                // A tie goes to the bottom field: with counts 8 and 10 and the current picture at
                // 9 both are 1 away. At 4 the distances are 4 and 6, and the top field is taken.
                const bool bottomNearer =
                    std::abs(col.fieldPoc[1] - currPoc) >= std::abs(col.fieldPoc[2] - currPoc);
                // Finds the lowest list-0 index of a frame by its id, or -1 when the list does not
                // hold it.
                auto frameIndex = [&](int refId) {
                    const auto at = std::find_if(lists[0].begin(), lists[0].end(),
                                                 [&](const Ref& r) { return r.id == refId; });
                    return at == lists[0].end() ? -1 : int(at - lists[0].begin());
                };
                // k is a view: in MBAFF 0 serves frame macroblocks, 1 and 2 the top and bottom
                // field macroblocks. Other pictures fill their own view alone.
                for (int k = 0; k < 3; ++k) {
                    if (!mbaff && k != view)
                        continue;
                    // Stays false in a field picture, whose lists already name fields and need no
                    // doubled indices.
                    const bool fieldMb = mbaff && k != 0;
                    // 3 stands for a co-located picture coded as a frame. For a field of a pair it
                    // is that field's parity. A current frame over a field pair has parity 0 here,
                    // which the next statement replaces.
                    int colStructure = col.fieldCoded ? colRef.parity : 3;
                    if (!field && col.fieldCoded)
                        colStructure = fieldMb ? k : bottomNearer ? 2 : 1;
                    // The reference indices stored with the co-located motion count in the lists
                    // of the structure it was coded in, so those lists have to translate them.
                    const std::vector<Ref>* colLists = col.lists[colStructure == 3 ? 0 : colStructure];
                    H2Colocated& colocated = sliceTables->mColocated[k];
                    colocated.mColMaps = colMaps;
                    colocated.mColStructure = colStructure;
                    colocated.mColRefKind = pocs[1][0].longTerm ? 3 : 0;
                    colocated.mColBottomPair = mbaff && k == 0 && !col.fieldCoded && bottomNearer ? 1 : 0;
                    for (int list = 0; list < 2; ++list) {
                        for (const Ref& c : colLists[list]) {
                            // Entry j tells which index in the current list 0 has the reference
                            // that the co-located picture called j; -1 when list 0 does not hold
                            // it.
                            int16_t m = -1;
                            if (mbaff) {
                                // A frame macroblock: the frame; a field one: the
                                // field of its parity of a frame reference (the
                                // kernel adds the parity step of field-coded
                                // pairs), or the same field.
                                const int i = frameIndex(c.id);
                                // Frame index 2 becomes field index 4 when the reference is a
                                // frame or a field of the macroblock's parity, and 5 for a field
                                // of the other parity.
                                if (i >= 0)
                                    m = int16_t(!fieldMb ? i : 2 * i + (c.parity != 0 && c.parity != k ? 1 : 0));
                            } else {
                                // The same frame (frame current), the field of the
                                // current parity (a frame's reference, field current)
                                // or the same field.
                                const Ref wanted = !field ? Ref{c.id, 0} : c.parity == 0 ? Ref{c.id, parity} : c;
                                // The search stops at the first match, so a picture listed twice
                                // maps to its lowest index.
                                const auto at = std::find_if(lists[0].begin(), lists[0].end(), [&](const Ref& r) {
                                    return r.id == wanted.id && (field ? r.parity == wanted.parity : true);
                                });
                                if (at != lists[0].end())
                                    m = int16_t(at - lists[0].begin());
                            }
                            colToL0[k][list].push_back(m);
                        }
                        // Taken after the loop above has added its last entry, since push_back may
                        // move the storage.
                        colocated.mColToL0[list] = colToL0[k][list].data();
                        colocated.mColToL0Count[list] = int32_t(colToL0[k][list].size());
                    }
                    if (fieldMb) {
                        // List 1 index 0 of a field macroblock is the field of its own parity, the
                        // first entry made from frame 0 in fieldPocs.
                        const CH2HostWeightTables::RefPoc colField{col.fieldPoc[k], pocs[1][0].longTerm};
                        // One factor per field reference, 2 n0 in all, so that field reference
                        // indices can look them up directly.
                        for (const CH2HostWeightTables::RefPoc& r : fieldPocs[k][0])
                            distScale[k].push_back(
                                CH2HostWeightTables::TemporalDistScale(current.fieldPoc[k], r, colField));
                    } else {
                        // One factor per list-0 entry, measured from the whole picture's count,
                        // for frame macroblocks and for field pictures alike.
                        for (size_t i = 0; i < lists[0].size(); ++i)
                            distScale[k].push_back(
                                CH2HostWeightTables::TemporalDistScale(currPoc, pocs[0][i], pocs[1][0]));
                    }
                    colocated.mDistScale = distScale[k].data();
                }
                // As for the weights: the first record for the kernels of
                // frames and fields, the structure's for the front end.
                if (!mbaff)
                    sliceTables->mColocated[0] = sliceTables->mColocated[view];
            }

            // Weights: the frame view's table (and that of a field picture)
            // in rows of n0 + 1 pairs; the field views of an MBAFF slice in
            // rows of 2 n0 + 1, for the field references of its field
            // macroblocks.
            CH2HostWeightTables::Table weights[3];
            const H2HostPps& pps = slice.pps;
            // IsP takes in SP slices, so the flag covers them too.
            const bool explicitWeights =
                (h.IsP() && pps.weighted_pred_flag) || (h.IsB() && pps.weighted_bipred_idc == 1);
            const bool implicitWeights = h.IsB() && pps.weighted_bipred_idc == 2;
            for (int k = 0; k < 3; ++k) {
                if (!mbaff && k != view)
                    continue;
                const bool fieldMb = mbaff && k != 0;
                // With 3 frame references in list 0, a field macroblock of MBAFF sees 6.
                const int wn0 = fieldMb ? 2 * int(n0) : int(n0), wn1 = fieldMb ? 2 * int(n1) : int(n1);
                CH2HostWeightTables::Table& w = weights[k];
                // Built with the frame counts even for field macroblocks, because the header
                // carries one weight per frame reference; FieldReindexed then spreads them over
                // the fields.
                if (explicitWeights)
                    w = CH2HostWeightTables::Explicit(h, h.IsB(), int(n0), int(n1));
                else if (implicitWeights && fieldMb)
                    w = CH2HostWeightTables::Implicit(current.fieldPoc[k], fieldPocs[k][0], fieldPocs[k][1]);
                else if (implicitWeights)
                    w = CH2HostWeightTables::Implicit(currPoc, pocs[0], pocs[1]);
                else
                    w = CH2HostWeightTables::Default(wn0, wn1);
                // Field reference r of a field macroblock takes the explicit
                // weights of frame reference r >> 1.
                if (fieldMb && explicitWeights)
                    w = CH2HostWeightTables::FieldReindexed(w, int(n0), int(n1));
            }

            H2BitReader reader;
            H2SliceContext context;
            CH2HostSliceSetup::FillContext(prepared, decodeTables, *sliceTables, shuffles, *current.picture,
                                           *state.arrays, reader, context);
            // Entry hands out pairs.data(), so the weights have to stay unchanged from here until
            // the kernel returns.
            for (int k = 0; k < 3; ++k)
                if (mbaff || k == view)
                    context.mWeightEntries[k] = weights[k].Entry();
            // The kernels of frames and fields read the first entry; the
            // front end takes a field's from its structure's entry.
            if (!mbaff)
                context.mWeightEntries[0] = weights[view].Entry();
            // Counts frame references in MBAFF too, although the rows of its field tables are
            // longer.
            context.mWeightL0Count = int32_t(n0);
            if (mOptions.interpolation)
                mOptions.interpolation(context.mLumaInterp, context.mChromaInterp);
            else
                CH2HostInterpolation::Install(context.mLumaInterp, context.mChromaInterp);
            // The slice callback comes first, then a kernel callback; with neither, the built-in
            // decoder runs. All three answer with a status of the same meaning.
            const int32_t status = mOptions.slice    ? mOptions.slice({prepared, context, *sliceTables, *current.picture})
                                   : mOptions.kernel ? mOptions.kernel(prepared.kind, &context)
                                                     : CH2SingleIntraDecoder::RunEntry(prepared.kind, &context);
            // Success is the address after the last decoded macroblock, above mbAddr and at most
            // endMbAddr. A refusal is the complement of an address and so negative: ~40 is -41. A
            // status equal to mbAddr would mean no progress and is refused as well.
            if (status <= prepared.mbAddr || status > prepared.endMbAddr)
                return sliceError(index, std::string(H2KernelKindName(prepared.kind)) + ", first macroblock " +
                                             std::to_string(prepared.mbAddr) + ": status " + std::to_string(status));
            reached = status;
            // Each slice overwrites the one before. The copies hold ids, not pointers, so a frame
            // they name may since have left the map; its id is then not found in list 0 and maps
            // to -1.
            current.lists[parity][0] = lists[0];
            current.lists[parity][1] = lists[1];
        }
        // The check at the start of each slice finds gaps between slices; this one finds a picture
        // that stops early.
        if (reached != pictureSize) {
            error = "a picture ended at macroblock " + std::to_string(reached);
            return false;
        }
        // Runs before output copies the frame and before a later picture predicts from it, so
        // changes the callback makes to the samples reach both.
        if (mOptions.picture) {
            if (const H2HostResult result = mOptions.picture({*current.picture, parity, mbaff, deblockSlices});
                !result.IsOk())
                return sliceError(first, "picture: " + result.reason);
        }

        // Marking of each reference picture (each field of a pair), the order
        // count as later pictures see it, output.
        bool mmco5 = false;
        // A picture with nal_ref_idc 0 is not marked, so dropUnused can release it once it is
        // output and no second field is awaited.
        if (leadHeader.nal_ref_idc != 0) {
            if (!state.marking->MarkReference(id, leadHeader, currPoc))
                return sliceError(first, "a marking operation names no picture");
            mmco5 = state.marking->HadOperation5();
        }
        const CH2HostPoc::Counts later = state.poc.Finish(leadHeader, mmco5);
        // The slices worked with the counts from before the reset. Later pictures measure their
        // distances by the counts Finish returned, so the stored ones are replaced now.
        if (mmco5) {
            // The picture after a reset follows every earlier one.
            current.run = ++state.run;
            if (field)
                current.fieldPoc[parity] = later.Picture(leadHeader);
            else {
                current.fieldPoc[1] = later.top;
                current.fieldPoc[2] = later.bottom;
            }
            // Has to follow the change of the field counts it is derived from.
            current.poc = std::min(current.fieldPoc[1], current.fieldPoc[2]);
        }
        // A first field is held back: its frame goes out when the second field is done, or when
        // the next picture turns out not to be its partner.
        if (field && !second) {
            // A reset leaves the first field as frame_num 0 for its pair.
            state.pendingField = id;
            state.pendingParity = parity;
            state.pendingFrameNum = mmco5 ? 0 : leadHeader.frame_num;
        } else {
            // Reached by a frame and by the second field of a pair, both of which complete their
            // frame.
            output(id);
            state.pendingField = -1;
        }
        // Comes after output and after pendingField is set, since it may erase this very frame.
        // The reference current must not be used past this point.
        dropUnused();
        first = end;
    }
    // A stream that ends on a lone first field still delivers its frame.
    if (state.pendingField >= 0)
        output(state.pendingField);
    // Order counts are compared within a run only: run 1 with count 40 goes before run 2 with
    // count 0. Equal counts keep the order in which the frames were completed.
    std::stable_sort(state.outputs.begin(), state.outputs.end(), [](const Output& a, const Output& b) {
        return a.run != b.run ? a.run < b.run : a.poc != b.poc ? a.poc < b.poc : a.order < b.order;
    });
    for (Output& out : state.outputs)
        mFrames.push_back(std::move(out.bytes));
    return true;
}
