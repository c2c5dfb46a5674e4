/*
 * Builds everything a slice kernel reads, runs the kernel once and leaves the context and reader
 * for inspection. A run fills the slice tables and the context, moves the reader onto a guarded
 * copy of the data, adds references for slices that predict, and then calls the kernel. The
 * context holds pointers into the rig's members, so the rig has to outlive any use of it. The
 * reference frame is made on first need and kept, while whatever depends on the reference counts
 * is rebuilt for each slice.
 */
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include "tests/support/decoderkernels/h264host/CH2HostInterpolation.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"
#include "tests/support/decoderkernels/h264host/CH2HostScalingMatrices.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264single/CH2SingleIntraDecoder.h"

#include <algorithm>

namespace {

const CH2HostDecodeTables& SharedDecodeTables()
{
    static const CH2HostDecodeTables tables;
    return tables;
}

const H2IntraShuffleTable& SharedShuffles()
{
    // The lambda runs once, on first use, so the masks are filled before any rig can bind a
    // reference to them.
    static const std::unique_ptr<H2IntraShuffleTable> table = [] {
        auto filled = std::make_unique<H2IntraShuffleTable>();
        CH2HostIntraShuffleTable::Fill(*filled);
        return filled;
    }();
    return *table;
}

}  // namespace

CH2SingleSliceRig::CH2SingleSliceRig(int widthInMbs, int frameHeightInMbs)
    : mDecodeTables(SharedDecodeTables()), mShuffles(SharedShuffles()),
      mSliceTables(std::make_unique<H2SliceTables>()),
      mPicture(std::make_unique<CH2HostPicture>(widthInMbs, frameHeightInMbs))
{
    // Comes after the picture because the arrays take its macroblock stride.
    mArrays = std::make_unique<CH2HostNeighbourArrays>(widthInMbs, mPicture->MbStride());
}

H2HostPreparedSlice CH2SingleSliceRig::IntraSlice(int widthInMbs, int heightInMbs, std::span<const uint8_t> rbsp,
                                                  int32_t bitLimit, int32_t qpY)
{
    H2HostPreparedSlice slice;
    slice.kind = H2KernelKind::CavlcI;
    slice.picWidthInMbs = widthInMbs;
    slice.picHeightInMbs = heightInMbs;
    slice.picSizeInMbs = widthInMbs * heightInMbs;
    slice.endMbAddr = slice.picSizeInMbs;
    slice.qpY = qpY;
    slice.flags = kH2FlagInterModeDc | kH2FlagLongLevelPrefix;
    // Macroblocks follow in raster order. The last entry equals picSizeInMbs, which is also
    // endMbAddr: a 2x2 picture gets 1, 2, 3, 4.
    slice.nextMbAddr.resize(size_t(slice.picSizeInMbs));
    for (int32_t i = 0; i < slice.picSizeInMbs; ++i)
        slice.nextMbAddr[size_t(i)] = i + 1;
    slice.data.assign(rbsp.begin(), rbsp.end());
    // The padding is not counted in bitLimit, which stays as the caller gave it.
    slice.data.resize(slice.data.size() + 8, 0);
    slice.bitLimit = bitLimit;
    for (int l = 0; l < 6; ++l) {
        std::copy_n(CH2HostScalingMatrices::kFlat4x4, 16, slice.scaling.list4x4[l]);
        std::copy_n(CH2HostScalingMatrices::kFlat8x8, 64, slice.scaling.list8x8[l]);
    }
    return slice;
}

int32_t CH2SingleSliceRig::Run(const H2HostPreparedSlice& slice)
{
    return Run(slice, nullptr);
}

// A null kernel selects the entry point by slice.kind. The references go in after both Fill calls
// because they write into the same slice tables and context.
int32_t CH2SingleSliceRig::Run(const H2HostPreparedSlice& slice, int32_t (*kernel)(H2SliceContext*))
{
    CH2HostSliceSetup::FillSliceTables(slice, *mSliceTables);
    CH2HostSliceSetup::FillContext(slice, mDecodeTables, *mSliceTables, mShuffles, *mPicture, *mArrays, mReader,
                                   mContext);
    // With the copy flush against the end and an alignment of 1, a read one byte past the padding
    // hits the guard page.
    mData = std::make_unique<CKernelGuardedBuffer>(std::span<const uint8_t>(slice.data), CKernelGuardedBuffer::Flush::End,
                                                   1);
    // The reader must point at the copy, not at slice.data, or the guard page would have no
    // effect.
    mReader.mData = mData->Data();
    // Kinds repeat in groups of four: remainder 0 needs no references and remainder 1 is P, with
    // list 0 alone.
    if (int(slice.kind) % 4 != 0)
        InstallReferences(slice);
    return kernel ? kernel(&mContext) : CH2SingleIntraDecoder::RunEntry(slice.kind, &mContext);
}

// The frame and its motion are built on the first call. The lists, scales and weights are redone
// on each call, since their sizes follow the slice's reference counts.
void CH2SingleSliceRig::InstallReferences(const H2HostPreparedSlice& slice)
{
    const int width = mPicture->WidthInMbs(), height = mPicture->FrameHeightInMbs();
    if (mReference == nullptr) {
        mReference = std::make_unique<CH2HostPicture>(width, height);
        H2StructureView& view = mReference->View(0);
        // The sums wrap modulo 256: x = 40, y = 10 gives 280 + 30 = 310, stored as 54.
        for (int y = 0; y < 16 * height; ++y)
            for (int x = 0; x < 16 * width; ++x)
                view.mPlaneY[ptrdiff_t(y) * view.mStrideY + x] = uint8_t(x * 7 + y * 3);
        for (int y = 0; y < 8 * height; ++y)
            for (int x = 0; x < 8 * width; ++x) {
                view.mPlaneCb[ptrdiff_t(y) * view.mStrideCb + x] = uint8_t(x * 5 + y);
                view.mPlaneCr[ptrdiff_t(y) * view.mStrideCr + x] = uint8_t(255 - x - y * 9);
            }
        // Co-located motion: both lists used, unused or intra in turn, with
        // small and large vectors and reference indices 0..3.
        const ptrdiff_t w = view.mMotionWidth;
        // The fixed seed gives rigs of equal size the same motion, so results can be repeated.
        uint32_t seed = 1;
        for (int mbY = 0; mbY < height; ++mbY)
            for (int mbX = 0; mbX < width; ++mbX)
                for (int list = 0; list < 2; ++list) {
                    // A macroblock row takes two rows of 2 * w reference words and four rows of 4
                    // * w vectors. The + 1 terms step over a border row above and a border column
                    // on the left, so macroblock (0, 0) starts at word 4 * w + 2 and vector 16 * w
                    // + 4.
                    H2RefWord* words = view.mRefWords[list] + 4 * w * (mbY + 1) + 2 * (mbX + 1);
                    H2PackedMv* mvs = view.mMvs[list] + 16 * w * (mbY + 1) + 4 * (mbX + 1);
                    for (int k = 0; k < 4; ++k) {
                        seed = seed * 1103515245u + 12345u;
                        words[(k >> 1) * 2 * w + (k & 1)] = H2RefWord((((seed >> 16) % 5) << 6));
                    }
                    for (int k = 0; k < 16; ++k) {
                        seed = seed * 1103515245u + 12345u;
                        // The top two bits are zero in about one draw of four, which gives
                        // components in -600..600. The others stay in -3..3.
                        const int32_t range = (seed >> 30) ? 3 : 600;
                        const int32_t mx = int32_t((seed >> 8) % uint32_t(2 * range + 1)) - range;
                        const int32_t my = int32_t((seed >> 18) % uint32_t(2 * range + 1)) - range;
                        // The mask keeps the sign bits of a negative my out of the upper half: mx
                        // = 2, my = -1 packs to 0x0002FFFF.
                        mvs[(k >> 2) * 4 * w + (k & 3)] = H2PackedMv((uint32_t(mx) << 16) | (uint32_t(my) & 0xFFFF));
                    }
                }
        mReferencePlanes = {view.mPlaneY, view.mPlaneCb, view.mPlaneCr};
        for (int list = 0; list < 2; ++list) {
            // Entries 0 and 1 are the reference words of the two lists, 2 and 3 their vectors.
            mColMaps[list] = view.mRefWords[list];
            mColMaps[2 + list] = view.mMvs[list];
        }
    }
    const bool pSlice = int(slice.kind) % 4 == 1;
    const int n[2] = {slice.numRefIdxL0ActiveMinus1 + 1, pSlice ? 0 : slice.numRefIdxL1ActiveMinus1 + 1};
    // The last entry of a list of more than one stays unusable.
    for (int list = 0; list < 2; ++list) {
        mEntries[list].assign(size_t(n[list]), H2RefEntry{&mReferencePlanes, 0});
        if (n[list] > 1)
            mEntries[list].back().mRefPicture = nullptr;
        // The pointer is taken after assign, which may have moved the vector's storage.
        mSliceTables->mRefLists[list] = {mEntries[list].data(), n[list]};
        // Co-located indices 0..3: the even ones map into list 0, the odd ones do not.
        mColToL0[list] = {0, -1, int16_t(n[0] > 2 ? 2 : 0), -1};
    }
    mDistScale.assign(size_t(n[0]), 0);
    // Gives 4096, 8192, 1536, 8192, -1024 for the first five references, so both signs occur once
    // the list is long enough.
    for (int i = 0; i < n[0]; ++i)
        mDistScale[size_t(i)] = int16_t(i % 2 ? 8192 : 32 * (128 - 40 * i));
    for (H2Colocated& col : mSliceTables->mColocated) {
        col.mColMaps = mColMaps;
        col.mColStructure = 3;
        col.mColRefKind = 0;
        for (int list = 0; list < 2; ++list) {
            col.mColToL0[list] = mColToL0[list].data();
            col.mColToL0Count[list] = 4;
        }
        col.mDistScale = mDistScale.data();
    }
    // Frame macroblocks index the frame table by the lists' counts; field
    // macroblocks of an MBAFF frame index the field tables by field
    // references, twice as many.
    mWeights[0] = CH2HostWeightTables::Default(n[0], n[1]);
    mWeights[1] = slice.mbaff ? CH2HostWeightTables::Default(2 * n[0], 2 * n[1]) : mWeights[0];
    mContext.mWeightEntries[0] = mWeights[0].Entry();
    // Entries 1 and 2 share the field table, which outside MBAFF is a copy of the frame table.
    mContext.mWeightEntries[1] = mContext.mWeightEntries[2] = mWeights[1].Entry();
    mContext.mWeightL0Count = n[0];
    CH2HostInterpolation::Install(mContext.mLumaInterp, mContext.mChromaInterp);
}
