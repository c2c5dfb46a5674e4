#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"

#include "portable-core/decoderkernels/h264common/H2Colocated.h"
#include "portable-core/decoderkernels/h264common/H2RefEntry.h"
#include "portable-core/decoderkernels/h264common/H2RefPicture.h"
#include "portable-core/decoderkernels/h264common/H2SliceTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostFrameMarking.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"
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
    std::unique_ptr<CH2HostPicture> picture;
    H2RefPicture planes{};
    int32_t poc = 0;
    // The lists of its last slice (frame ids), which direct prediction of
    // later pictures reads through its motion words.
    std::vector<int> lists[2];
};

struct Output {
    int run;  // pictures between IDR pictures or resets
    int32_t poc;
    size_t order;
    std::vector<uint8_t> bytes;
};

}  // namespace

struct CH2SingleDecoder::State {
    std::map<int, Decoded> frames;  // by id
    std::unique_ptr<CH2HostFrameMarking> marking;
    CH2HostPoc poc;
    std::unique_ptr<CH2HostNeighbourArrays> arrays;
    int arraysWidth = 0;
    std::vector<Output> outputs;
    int run = 0;
    int nextId = 0;
};

CH2SingleDecoder::CH2SingleDecoder() : CH2SingleDecoder(Options()) {}

CH2SingleDecoder::CH2SingleDecoder(const Options& options)
    : mOptions(options)
{
    if (options.sharedTables == nullptr)
        mDecodeTables = std::make_unique<CH2HostDecodeTables>();
    if (options.sharedShuffles == nullptr) {
        mShuffles = std::make_unique<H2IntraShuffleTable>();
        CH2HostIntraShuffleTable::Fill(*mShuffles);
    }
}

CH2SingleDecoder::~CH2SingleDecoder() = default;

bool CH2SingleDecoder::Decode(const CH2HostStream& stream, std::string& error)
{
    mFrames.clear();
    State state;
    const CH2HostDecodeTables& decodeTables = mOptions.sharedTables ? *mOptions.sharedTables : *mDecodeTables;
    const H2IntraShuffleTable& shuffles = mOptions.sharedShuffles ? *mOptions.sharedShuffles : *mShuffles;
    const std::vector<CH2HostStream::Slice>& slices = stream.Slices();
    auto sliceError = [&](size_t index, const std::string& what) {
        error = "slice " + std::to_string(index) + ": " + what;
        return false;
    };

    for (size_t first = 0; first < slices.size();) {
        // The picture: its slices up to the next first_mb_in_slice 0.
        size_t end = first + 1;
        while (end < slices.size() && slices[end].header.first_mb_in_slice != 0)
            ++end;
        const CH2HostStream::Slice& lead = slices[first];
        const H2HostSps& sps = lead.sps;
        const H2HostSliceHeader& leadHeader = lead.header;
        if (leadHeader.field_pic_flag || sps.mb_adaptive_frame_field_flag)
            return sliceError(first, "field and MBAFF pictures are not decoded by this host");
        if (state.marking == nullptr || leadHeader.IsIdr())
            state.marking = std::make_unique<CH2HostFrameMarking>(sps.max_num_ref_frames, sps.MaxFrameNum());
        if (leadHeader.IsIdr())
            ++state.run;
        const CH2HostPoc::Counts counts = state.poc.Compute(sps, leadHeader);
        const int32_t currPoc = counts.Picture(leadHeader);

        const int width = sps.PicWidthInMbs(), height = sps.FrameHeightInMbs();
        const int id = state.nextId++;
        Decoded& current = state.frames[id];
        current.picture = std::make_unique<CH2HostPicture>(width, height);
        const H2StructureView& frameView = current.picture->View(0);
        current.planes = {frameView.mPlaneY, frameView.mPlaneCb, frameView.mPlaneCr};
        current.poc = currPoc;
        if (state.arrays == nullptr || state.arraysWidth != width) {
            state.arrays = std::make_unique<CH2HostNeighbourArrays>(width, current.picture->MbStride());
            state.arraysWidth = width;
        }
        CH2HostSliceTags tags(width, height, false);
        tags.StartPicture();
        const int32_t pictureSize = width * height;
        int32_t reached = 0;

        for (size_t index = first; index < end; ++index) {
            const CH2HostStream::Slice& slice = slices[index];
            const H2HostSliceHeader& h = slice.header;
            H2HostPreparedSlice prepared;
            CH2HostSliceSetup::Options setup;
            setup.byteShuffles = mOptions.byteShuffles;
            if (const H2HostResult result = CH2HostSliceSetup::Prepare(slice, setup, prepared); !result.IsOk())
                return sliceError(index, result.reason);
            if (prepared.mbAddr != reached)
                return sliceError(index, "starts at " + std::to_string(prepared.mbAddr) +
                                             " after a slice that ended at " + std::to_string(reached));

            // The tag: none of the earlier slices bordering this one has it.
            const int32_t nextFirst = index + 1 < end ? int32_t(slices[index + 1].header.first_mb_in_slice) : -1;
            std::vector<int> addresses;
            for (int32_t a = prepared.mbAddr; a >= 0 && a < pictureSize && a != nextFirst &&
                                              int32_t(addresses.size()) < pictureSize;
                 a = prepared.nextMbAddr[size_t(a)])
                addresses.push_back(a);
            CH2HostSliceTags::Choice choice = tags.Choose(addresses);
            if (mOptions.tagsByIndex)
                choice = {uint32_t((index - first) & 15), {}};
            if (!choice.rewrite.empty())
                tags.RewriteWords(current.picture->View(0), choice);
            tags.Commit(addresses, choice.tag, &choice);
            prepared.sliceTag = choice.tag;

            // Reference lists of frame ids, then their entries.
            const std::vector<CH2HostRefLists::Frame>& refs = state.marking->References();
            const uint32_t maxFrameNum = sps.MaxFrameNum();
            std::vector<int> lists[2];
            const size_t n0 = h.IsI() ? 0 : size_t(h.num_ref_idx_l0_active_minus1) + 1;
            const size_t n1 = h.IsB() ? size_t(h.num_ref_idx_l1_active_minus1) + 1 : 0;
            if (h.IsP())
                lists[0] = CH2HostRefLists::InitP(refs, h.frame_num, maxFrameNum, n0);
            else if (h.IsB())
                CH2HostRefLists::InitB(refs, currPoc, n0, n1, lists[0], lists[1]);
            for (int list = 0; list < 2; ++list)
                if (!lists[list].empty() && h.ref_pic_list_modification_flag[list] &&
                    !CH2HostRefLists::Modify(lists[list], h.modifications[list], refs, h.frame_num, maxFrameNum))
                    return sliceError(index, "a list modification names no reference");
            auto findRef = [&](int refId) -> const CH2HostRefLists::Frame* {
                for (const CH2HostRefLists::Frame& f : refs)
                    if (f.id == refId)
                        return &f;
                return nullptr;
            };
            std::vector<H2RefEntry> entries[2];
            std::vector<CH2HostWeightTables::RefPoc> pocs[2];
            for (int list = 0; list < 2; ++list)
                for (int refId : lists[list]) {
                    const auto it = state.frames.find(refId);
                    if (refId < 0 || it == state.frames.end())
                        return sliceError(index, "a reference list entry has no frame");
                    entries[list].push_back({&it->second.planes, 0});
                    const CH2HostRefLists::Frame* f = findRef(refId);
                    pocs[list].push_back({it->second.poc, f != nullptr && f->longTerm});
                }

            auto sliceTables = std::make_unique<H2SliceTables>();
            CH2HostSliceSetup::FillSliceTables(prepared, *sliceTables);
            for (int list = 0; list < 2; ++list)
                sliceTables->mRefLists[list] = {entries[list].empty() ? nullptr : entries[list].data(),
                                                int32_t(entries[list].size())};

            // The co-located frame of B slices: RefPicList1[0].
            std::vector<int16_t> colToL0[2], distScale;
            const void* colMaps[4] = {};
            if (h.IsB() && !lists[1].empty()) {
                const Decoded& col = state.frames.at(lists[1][0]);
                const H2StructureView& colView = col.picture->View(0);
                colMaps[0] = colView.mRefWords[0];
                colMaps[1] = colView.mRefWords[1];
                colMaps[2] = colView.mMvs[0];
                colMaps[3] = colView.mMvs[1];
                H2Colocated& colocated = sliceTables->mColocated[0];
                colocated.mColMaps = colMaps;
                colocated.mColStructure = 3;
                colocated.mColRefKind = pocs[1][0].longTerm ? 3 : 0;
                for (int list = 0; list < 2; ++list) {
                    for (int colRef : col.lists[list]) {
                        const auto at = std::find(lists[0].begin(), lists[0].end(), colRef);
                        colToL0[list].push_back(at == lists[0].end() ? int16_t(-1) : int16_t(at - lists[0].begin()));
                    }
                    colocated.mColToL0[list] = colToL0[list].data();
                    colocated.mColToL0Count[list] = int32_t(colToL0[list].size());
                }
                for (size_t i = 0; i < lists[0].size(); ++i)
                    distScale.push_back(CH2HostWeightTables::TemporalDistScale(currPoc, pocs[0][i], pocs[1][0]));
                colocated.mDistScale = distScale.data();
            }

            // Weights.
            CH2HostWeightTables::Table weights;
            const H2HostPps& pps = slice.pps;
            if ((h.IsP() && pps.weighted_pred_flag) || (h.IsB() && pps.weighted_bipred_idc == 1))
                weights = CH2HostWeightTables::Explicit(h, h.IsB(), int(n0), int(n1));
            else if (h.IsB() && pps.weighted_bipred_idc == 2)
                weights = CH2HostWeightTables::Implicit(currPoc, pocs[0], pocs[1]);
            else
                weights = CH2HostWeightTables::Default(int(n0), int(n1));

            H2BitReader reader;
            H2SliceContext context;
            CH2HostSliceSetup::FillContext(prepared, decodeTables, *sliceTables, shuffles, *current.picture,
                                           *state.arrays, reader, context);
            context.mWeightEntries[0] = weights.Entry();
            context.mWeightL0Count = int32_t(n0);
            CH2HostInterpolation::Install(context.mLumaInterp, context.mChromaInterp);
            const int32_t status = mOptions.kernel ? mOptions.kernel(prepared.kind, &context)
                                                   : CH2SingleIntraDecoder::RunEntry(prepared.kind, &context);
            if (status <= prepared.mbAddr || status > prepared.endMbAddr)
                return sliceError(index, std::string(H2KernelKindName(prepared.kind)) + ", first macroblock " +
                                             std::to_string(prepared.mbAddr) + ": status " + std::to_string(status));
            reached = status;
            current.lists[0] = lists[0];
            current.lists[1] = lists[1];
        }
        if (reached != pictureSize) {
            error = "a picture ended at macroblock " + std::to_string(reached);
            return false;
        }

        // Marking, the order count as later pictures see it, output.
        bool mmco5 = false;
        if (leadHeader.nal_ref_idc != 0) {
            if (!state.marking->MarkReference(id, leadHeader, currPoc))
                return sliceError(first, "a marking operation names no frame");
            mmco5 = state.marking->HadOperation5();
        }
        state.outputs.push_back({state.run, currPoc, state.outputs.size(), current.picture->FrameBytes()});
        if (mmco5) {
            // The frame after a reset follows every earlier one.
            ++state.run;
            state.outputs.back().run = state.run;
            state.outputs.back().poc = 0;
        }
        current.poc = state.poc.Finish(leadHeader, mmco5).Picture(leadHeader);
        // Frames no longer referenced leave.
        for (auto it = state.frames.begin(); it != state.frames.end();) {
            const auto& refs = state.marking->References();
            const bool kept = std::any_of(refs.begin(), refs.end(),
                                          [&](const CH2HostRefLists::Frame& f) { return f.id == it->first; });
            it = kept ? std::next(it) : state.frames.erase(it);
        }
        first = end;
    }
    std::stable_sort(state.outputs.begin(), state.outputs.end(), [](const Output& a, const Output& b) {
        return a.run != b.run ? a.run < b.run : a.poc != b.poc ? a.poc < b.poc : a.order < b.order;
    });
    for (Output& out : state.outputs)
        mFrames.push_back(std::move(out.bytes));
    return true;
}
