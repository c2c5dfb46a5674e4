/*
 * Turns a parsed slice into the values and the context a decoding kernel starts from. Prepare runs
 * Check first, then derives addresses, QP, flags, the next-address map, CABAC contexts and scaling
 * lists, and ends with SliceData, which extracts the payload. FillSliceTables and FillContext then
 * take the prepared slice; the context only points at the slice's data and address map, at the
 * tables, the picture, the neighbour arrays and the reader, so all of these have to outlive its
 * use.
 */
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"

#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostLevelScaleTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceGroupMap.h"

#include <algorithm>
#include <cstring>

namespace {

// Check names these entries by position, so a new or moved entry means changing its indexes too.
const CH2HostSliceSetup::Refusal kRefusals[] = {
    {"chroma format other than 4:2:0", H2HostStatus::Unsupported},
    {"bit depth above 8", H2HostStatus::Unsupported},
    {"transform bypass", H2HostStatus::Unsupported},
    {"constrained intra prediction", H2HostStatus::Unsupported},
    {"SP or SI slice", H2HostStatus::Unsupported},
    {"first_mb_in_slice beyond the picture", H2HostStatus::Damaged},
};

H2HostResult Refuse(int index)
{
    return H2HostResult{kRefusals[index].status, kRefusals[index].reason};
}

}  // namespace

std::span<const CH2HostSliceSetup::Refusal> CH2HostSliceSetup::Refusals() { return kRefusals; }

H2HostResult CH2HostSliceSetup::Check(const H2HostSps& sps, const H2HostPps& pps, const H2HostSliceHeader& header)
{
    if (sps.chroma_format_idc != 1)
        return Refuse(0);
    if (sps.bit_depth_luma_minus8 != 0 || sps.bit_depth_chroma_minus8 != 0)
        return Refuse(1);
    if (sps.qpprime_y_zero_transform_bypass_flag)
        return Refuse(2);
    if (pps.constrained_intra_pred_flag)
        return Refuse(3);
    // Kinds 3 and 4 are SP and SI.
    if (header.SliceKind() == 3 || header.SliceKind() == 4)
        return Refuse(4);
    const bool mbaff = sps.mb_adaptive_frame_field_flag && !header.field_pic_flag;
    const uint64_t picSizeInMbs =
        uint64_t(sps.PicWidthInMbs()) * uint64_t(sps.FrameHeightInMbs() / (header.field_pic_flag ? 2 : 1));
    // In MBAFF first_mb_in_slice counts pairs: with 8160 macroblocks, 4080 is refused and 4079
    // passes. The 64-bit product keeps the doubling from wrapping.
    if (uint64_t(header.first_mb_in_slice) * (mbaff ? 2 : 1) >= picSizeInMbs)
        return Refuse(5);
    return {};
}

H2HostResult CH2HostSliceSetup::SliceData(std::span<const uint8_t> nal, uint32_t headerBits,
                                          std::vector<uint8_t>& data, int32_t& bitPos, int32_t& bitLimit)
{
    if (nal.size() < 2 || headerBits < 8)
        return H2HostResult::Damaged("a slice without data");
    size_t end = nal.size();
    // Zero bytes may follow the RBSP, so the last non-zero byte is the one with the stop bit. The
    // header byte is kept out of the search, and if nothing but zeros follows it, rbspBytes is 0.
    while (end > 1 && nal[end - 1] == 0)
        --end;
    const size_t rbspBytes = end - 1;
    // The upper bound keeps every bit position, the eight padding bytes included, within int32_t.
    if (rbspBytes == 0 || rbspBytes > size_t(INT32_MAX / 8 - 8))
        return H2HostResult::Damaged("a slice without rbsp_stop_one_bit");
    const uint8_t last = nal[end - 1];
    // The stop bit is the lowest set bit of the last byte, and bits count from the most
    // significant: 0x80 gives bit 0 of that byte, 0x01 gives bit 7. The byte is non-zero here, as
    // __builtin_ctz requires.
    const size_t stopBit = (end - 1) * 8 + (7 - size_t(__builtin_ctz(last)));
    // Both positions count from the start of the NAL unit. Equality passes: the slice data then
    // starts at the stop bit itself.
    if (stopBit < headerBits)
        return H2HostResult::Damaged("the slice header runs into rbsp_stop_one_bit");
    data.assign(nal.begin() + 1, nal.begin() + ptrdiff_t(end));
    data.resize(data.size() + 8, 0);
    // Positions in data leave out the header byte. A 10-byte unit ending in two zero bytes, with
    // 30 header bits, gives 15 bytes of data, bitPos 22 and bitLimit 56.
    bitPos = int32_t(headerBits - 8);
    bitLimit = int32_t(8 * rbspBytes);
    return {};
}

H2HostResult CH2HostSliceSetup::Prepare(const CH2HostStream::Slice& slice, const Options& options,
                                        H2HostPreparedSlice& out)
{
    const H2HostSps& sps = slice.sps;
    const H2HostPps& pps = slice.pps;
    const H2HostSliceHeader& h = slice.header;
    // A refusal here leaves out as it was, whereas a failure in SliceData at the end leaves it
    // filled except for the data and its positions.
    if (const H2HostResult refusal = Check(sps, pps, h); !refusal.IsOk())
        return refusal;
    if (slice.nal == nullptr)
        return H2HostResult::Damaged("a slice without its NAL unit");

    out = H2HostPreparedSlice();
    out.cabac = pps.entropy_coding_mode_flag;
    out.mbaff = sps.mb_adaptive_frame_field_flag && !h.field_pic_flag;
    // The result is dereferenced directly, so this has to stay behind Check, which has turned away
    // SP and SI slices.
    out.kind = *H2SelectKernelKind(out.cabac, h.slice_type, h.direct_spatial_mv_pred_flag, out.mbaff);
    // The view is 0 for a frame, 1 for a top field and 2 for a bottom field; FillContext uses it
    // to choose the picture record.
    out.view = h.field_pic_flag ? (h.bottom_field_flag ? 2 : 1) : 0;
    out.picWidthInMbs = sps.PicWidthInMbs();
    out.picHeightInMbs = sps.FrameHeightInMbs() / (h.field_pic_flag ? 2 : 1);
    out.picSizeInMbs = out.picWidthInMbs * out.picHeightInMbs;
    out.mbAddr = int32_t(h.first_mb_in_slice) * (out.mbaff ? 2 : 1);
    // The default of INT32_MAX becomes the picture size, so decoding may run to the last
    // macroblock.
    out.endMbAddr = std::clamp(options.endMbAddr, 0, out.picSizeInMbs);
    // The CABAC contexts below are initialised from this QP, so it has to be set before them. An
    // initial offset of 2 and a slice delta of -3 give 25.
    out.qpY = 26 + pps.pic_init_qp_minus26 + h.slice_qp_delta;
    out.sliceTag = options.sliceTag;
    out.chromaQpIndexOffset = pps.chroma_qp_index_offset;
    out.secondChromaQpIndexOffset = pps.second_chroma_qp_index_offset;
    out.numRefIdxL0ActiveMinus1 = h.IsI() ? 0 : int32_t(h.num_ref_idx_l0_active_minus1);
    out.numRefIdxL1ActiveMinus1 = h.IsB() ? int32_t(h.num_ref_idx_l1_active_minus1) : 0;

    // Inter neighbours count as DC for intra mode prediction (constrained
    // intra prediction is refused); level_prefix above 15 only outside the
    // Baseline, Main and Extended profiles.
    out.flags = kH2FlagInterModeDc;
    if (sps.direct_8x8_inference_flag)
        out.flags |= kH2FlagDirect8x8Inference;
    if (h.field_pic_flag)
        out.flags |= kH2FlagFieldPicture;
    if (h.bottom_field_flag)
        out.flags |= kH2FlagBottomField;
    if (pps.transform_8x8_mode_flag)
        out.flags |= kH2FlagTransform8x8;
    if (sps.profile_idc != 66 && sps.profile_idc != 77 && sps.profile_idc != 88)
        out.flags |= kH2FlagLongLevelPrefix;
    if (options.byteShuffles)
        out.flags |= kH2FlagByteShuffles;

    const std::vector<int> units = CH2HostSliceGroupMap::MapUnits(sps, pps, h.slice_group_change_cycle);
    out.nextMbAddr =
        CH2HostSliceGroupMap::NextAddresses(CH2HostSliceGroupMap::Macroblocks(sps, units, h.field_pic_flag, out.mbaff));

    if (out.cabac)
        CH2HostCabacTables::InitContexts(h.IsI(), int(h.cabac_init_idc), out.qpY, out.cabacContexts);
    out.scaling = CH2HostScalingMatrices::Resolve(sps, pps);
    return SliceData(slice.nal->bytes, h.headerBits, out.data, out.bitPos, out.bitLimit);
}

// Works from the lists Prepare resolved, so slices with different scaling lists need their tables
// filled again.
void CH2HostSliceSetup::FillSliceTables(const H2HostPreparedSlice& slice, H2SliceTables& tables)
{
    CH2HostLevelScaleTables::Build(slice.scaling, tables.mLevelScale4x4, tables.mLevelScale8x8);
}

void CH2HostSliceSetup::FillContext(const H2HostPreparedSlice& slice, const CH2HostDecodeTables& decodeTables,
                                    const H2SliceTables& sliceTables, const H2IntraShuffleTable& shuffles,
                                    CH2HostPicture& picture, CH2HostNeighbourArrays& arrays, H2BitReader& reader,
                                    H2SliceContext& context)
{
    // Fields not assigned below stay zero, or null for pointers.
    std::memset(&context, 0, sizeof context);
    arrays.ResetForSlice(slice.cabac);
    // Borrowed from the slice's vector: resizing it afterwards, as CutShort does, can leave the
    // reader with a stale pointer, so damage the slice first.
    reader.mData = slice.data.data();
    reader.mBitPos = slice.bitPos;
    reader.mBitLimit = slice.bitLimit;

    context.mTopCoeffCounts = arrays.TopCoeffCounts();
    context.mTopAbsMvd = arrays.TopAbsMvd();
    context.mTopIntraModes = arrays.TopIntraModes();
    context.mTopSummaries = arrays.TopSummaries();
    context.mMbWork = arrays.MbWork();
    context.mBitReader = &reader;
    context.mSliceTables = &sliceTables;
    context.mDecodeTables = &decodeTables.Tables();
    context.mPicture = &picture.Record(slice.view);
    context.mSliceTag = slice.sliceTag;
    context.mPicWidthInMbs = slice.picWidthInMbs;
    context.mPicHeightInMbs = slice.picHeightInMbs;
    context.mEndMbAddr = slice.endMbAddr;
    context.mPrevColumn = slice.picWidthInMbs + 1;  // the first macroblock starts a row
    context.mMbAddr = slice.mbAddr;
    context.mQpY = slice.qpY;
    context.mFlags = slice.flags;
    context.mChromaQpIndexOffset = slice.chromaQpIndexOffset;
    context.mSecondChromaQpIndexOffset = slice.secondChromaQpIndexOffset;
    context.mNumRefIdxL0ActiveMinus1 = slice.numRefIdxL0ActiveMinus1;
    context.mNumRefIdxL1ActiveMinus1 = slice.numRefIdxL1ActiveMinus1;
    context.mMbStride = picture.MbStride();
    context.mQpDeltaHistory = 2;  // no previous macroblock with a non-zero mb_qp_delta
    // No macroblock of this slice has been decoded yet, so the left and top-left neighbours start
    // out as unavailable.
    context.mTopLeftSummary[0] = context.mTopLeftSummary[1] = kH2SummaryUnavailable;
    context.mLeftSummary[0] = context.mLeftSummary[1] = kH2SummaryUnavailable;
    CH2HostCabacTables::FillStateRows(context.mCabacStateRows);
    std::memcpy(context.mCabacContexts, slice.cabacContexts, sizeof context.mCabacContexts);
    context.mIntraShuffles = &shuffles;
    // Also borrowed; the slice keeps ownership of the map.
    context.mNextMbAddr = slice.nextMbAddr.data();
    context.mScratch = arrays.Scratch();
}
