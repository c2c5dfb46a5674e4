/*
 * Builds the input record of the deblocking filter from a decoded picture and the parameters of
 * its slices. Prepare refuses pictures the filter cannot take, merges the slices' reference
 * identities into one list per direction, numbers a copy of the macroblock information by slice,
 * and fills the record last. The record points into this object's own vectors and into the
 * picture's planes, so both must stay alive while it is used, and another Prepare call replaces
 * what it describes.
 */
#include "tests/support/decoderkernels/h264host/CH2HostDeblockSetup.h"

#include "tests/support/decoderkernels/h264host/CH2HostDeblockTables.h"

#include <cstring>
#include <string>

CH2HostDeblockSetup::CH2HostDeblockSetup() : mPicture(std::make_unique<H2BackPicture>()) {}

void CH2HostDeblockSetup::SetPlaneSets(CH2HostPicture& picture, H2BackFrameBuffers& buffers)
{
    for (int k = 0; k < 3; ++k) {
        const H2StructureView& view = picture.View(k);
        H2BackPlaneSet& set = buffers.planeSets[k];
        set.refIdxGridL0 = view.mRefWords[0];
        set.refIdxGridL1 = view.mRefWords[1];
        set.motionGridL0 = reinterpret_cast<uint32_t*>(view.mMvs[0]);
        set.motionGridL1 = reinterpret_cast<uint32_t*>(view.mMvs[1]);
        set.lumaBase = view.mPlaneY;
        set.cbBase = view.mPlaneCb;
        set.crBase = view.mPlaneCr;
        set.lumaStride = view.mStrideY;
        set.chromaStride = view.mStrideCb;
        set.crStride = view.mStrideCr;
        set.refIdxGridStride = view.mMotionWidth;
    }
}

H2HostResult CH2HostDeblockSetup::Prepare(CH2HostPicture& picture, int view, bool mbaff,
                                          const std::vector<H2HostDeblockSlice>& slices)
{
    mFilters = false;
    if (slices.size() > 256)
        return H2HostResult::Unsupported("the deblocking filter takes at most 256 slices a picture, this one has " +
                                         std::to_string(slices.size()));
    for (const H2HostDeblockSlice& slice : slices) {
        // Slices with idc 1 skip the limits below, so an MBAFF picture passes if none of its
        // slices filters.
        if (slice.filterIdc == 1)
            continue;
        if (mbaff)
            return H2HostResult::Unsupported("the deblocking filter has no MBAFF pair addressing");
        if (slice.transform8x8Mode)
            return H2HostResult::Unsupported("the deblocking filter does not know the 8x8 transform");
        mFilters = true;
    }

    // One list per picture: every slice's entries agree with the longest.
    for (int list = 0; list < 2; ++list) {
        mIds[list].clear();
        for (const H2HostDeblockSlice& slice : slices)
            for (size_t i = 0; i < slice.refIds[list].size(); ++i) {
                // The index rises by one, so it can only meet the end of the merged list, never
                // pass it. Lists 5, 9 and 5, 9, 12 merge to 5, 9, 12; lists 5, 9 and 5, 7 are
                // refused if a slice filters.
                if (i == mIds[list].size())
                    mIds[list].push_back(slice.refIds[list][i]);
                else if (mIds[list][i] != slice.refIds[list][i] && mFilters)
                    return H2HostResult::Unsupported(
                        "the slices of a picture refer to different pictures at one reference index");
            }
    }

    const int width = picture.WidthInMbs();
    const int height = view == 0 ? picture.FrameHeightInMbs() : picture.FrameHeightInMbs() / 2;
    const size_t stride = size_t(picture.MbStride());
    const H2MbInfo* source = picture.Record(view).mMbInfo;
    // The grid has a border row above and a border column on the left, hence the + 1 on each
    // coordinate below.
    mInfo.assign(size_t(height + 1) * stride, H2DeblockMbInfo{});
    static_assert(sizeof(H2MbInfo) == sizeof(H2DeblockMbInfo));
    std::memcpy(mInfo.data(), source, mInfo.size() * sizeof(H2DeblockMbInfo));
    // Undecoded macroblocks are passed over; with 256 slices every one must be decoded.
    const uint8_t undecoded = 255;
    // Clears the slice indices copied from the source, so that only macroblocks listed by a slice
    // get a real one.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mInfo[size_t(y + 1) * stride + size_t(x + 1)].sliceIndex = undecoded;
    const int32_t count = width * height;
    int32_t covered = 0;
    for (size_t s = 0; s < slices.size(); ++s)
        for (int32_t address : slices[s].addresses) {
            if (address < 0 || address >= count)
                return H2HostResult::Damaged("a slice's macroblock lies outside the picture");
            // In a picture 11 wide, address 25 is row 2, column 3, and lands in grid row 3, column
            // 4.
            mInfo[size_t(address / width + 1) * stride + size_t(address % width + 1)].sliceIndex = uint8_t(s);
            ++covered;
        }
    // The last of 256 slices owns index 255, which then no longer marks a macroblock as undecoded.
    if (slices.size() == 256 && covered < count)
        return H2HostResult::Unsupported("256 slices leave no index for the undecoded macroblocks");

    H2BackPicture& record = *mPicture;
    std::memset(&record, 0, sizeof record);
    SetPlaneSets(picture, mBuffers);
    record.frameBuffers = &mBuffers;
    record.mbInfo = mInfo.data();
    record.filterTables = &CH2HostDeblockTables::Tables();
    record.mbCount = count;
    // Bit 5 marks either field, bit 6 the bottom one.
    record.pictureFlags = (view != 0 ? 1u << 5 : 0u) | (view == 2 ? 1u << 6 : 0u);
    record.widthInMbs = width;
    record.sliceCount = int32_t(slices.size());
    record.filterSkipLevel = 0;
    record.refPicIdsL0 = mIds[0].data();
    record.refPicCountL0 = int32_t(mIds[0].size());
    record.refPicIdsL1 = mIds[1].data();
    record.refPicCountL1 = int32_t(mIds[1].size());
    for (size_t s = 0; s < slices.size(); ++s) {
        const H2HostDeblockSlice& slice = slices[s];
        H2DeblockSliceInfo& info = record.sliceInfo[s];
        // Adding 12 makes offsets of -12 to 12 non-negative, so each fits five bits. Type 7 with
        // offsets -2 and 3 packs as 2 + (10 << 3) + (15 << 8) = 3922.
        info.sliceBits = uint16_t((slice.sliceType % 5) | uint32_t(slice.chromaQpIndexOffset + 12) << 3 |
                                  uint32_t(slice.secondChromaQpIndexOffset + 12) << 8);
        info.filterIdc = uint8_t(slice.filterIdc);
        // Offsets of -6 to 6 become 0 to 12, one per half byte: alpha 1 and beta -2 give 0x74.
        info.filterOffsets = uint8_t(uint32_t(slice.alphaOffsetDiv2 + 6) << 4 | uint32_t(slice.betaOffsetDiv2 + 6));
    }
    return {};
}
