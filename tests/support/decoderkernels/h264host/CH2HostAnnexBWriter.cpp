/*
 * Collects NAL units in one byte stream, starting with the parameter sets from the constructor.
 * StartPicture makes a macroblock writer for the picture, StartSlice writes a header into mSlice
 * and hands that writer out, and EndSlice appends the finished unit to the stream. Slices may not
 * overlap, which mInSlice checks.
 */
#include "tests/support/decoderkernels/h264host/CH2HostAnnexBWriter.h"

#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"

#include <stdexcept>

CH2HostAnnexBWriter::CH2HostAnnexBWriter(const H2HostSps& sps, const H2HostPps& pps) : mSps(sps), mPps(pps)
{
    AppendNal(CH2HostSyntaxWriter::SpsNal(sps));
    AppendNal(CH2HostSyntaxWriter::PpsNal(pps, sps));
}

void CH2HostAnnexBWriter::AppendNal(const std::vector<uint8_t>& nal)
{
    CH2HostSyntaxWriter::AppendAnnexB(mStream, nal);
}

void CH2HostAnnexBWriter::StartPicture(bool field)
{
    // A field has half the macroblock rows of its frame: 4 frame rows give a writer of 2.
    mPicture = std::make_unique<CH2HostCavlcMbWriter>(mSps.PicWidthInMbs(),
                                                      mSps.FrameHeightInMbs() / (field ? 2 : 1));
}

CH2HostCavlcMbWriter& CH2HostAnnexBWriter::StartSlice(const H2HostSliceHeader& header)
{
    if (!mPicture || mInSlice)
        throw std::logic_error("a slice starts inside a picture, after the previous slice");
    if (mPps.entropy_coding_mode_flag)
        throw std::invalid_argument("the macroblock writer makes CAVLC slices");
    if (mSps.mb_adaptive_frame_field_flag && !header.field_pic_flag)
        throw std::invalid_argument("the writer makes no MBAFF slices");
    // A member and not a local, because macroblocks are still written to it after this method
    // returns.
    mSlice = CKernelBitWriter();
    CH2HostSyntaxWriter writer(mSlice);
    writer.NalHeader(header.nal_ref_idc, header.nal_unit_type);
    writer.SliceHeader(header, mSps, mPps);
    CH2HostCavlcMbWriter::SliceParams params;
    params.sliceKind = header.IsI() ? 2 : header.IsB() ? 1 : 0;
    params.firstMbAddr = header.first_mb_in_slice;
    // Without the override the picture parameter set's counts are active.
    const bool override = header.num_ref_idx_active_override_flag;
    params.numRefIdxL0ActiveMinus1 =
        override ? header.num_ref_idx_l0_active_minus1 : mPps.num_ref_idx_l0_default_active_minus1;
    params.numRefIdxL1ActiveMinus1 =
        override ? header.num_ref_idx_l1_active_minus1 : mPps.num_ref_idx_l1_default_active_minus1;
    params.transform8x8Mode = mPps.transform_8x8_mode_flag;
    params.direct8x8Inference = mSps.direct_8x8_inference_flag;
    // In H.264 the profiles 66, 77 and 88 limit level_prefix to 15; longer prefixes are allowed
    // for the others only.
    params.longLevelPrefix = mSps.profile_idc != 66 && mSps.profile_idc != 77 && mSps.profile_idc != 88;
    mPicture->StartSlice(mSlice, params);
    mInSlice = true;
    return *mPicture;
}

void CH2HostAnnexBWriter::EndSlice()
{
    if (!mInSlice)
        throw std::logic_error("no slice to end");
    // The macroblock writer must finish its slice data before the bytes are taken.
    mPicture->EndSlice();
    AppendNal(mSlice.Bytes());
    mInSlice = false;
}
