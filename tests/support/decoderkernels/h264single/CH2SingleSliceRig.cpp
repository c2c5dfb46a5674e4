#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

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
    slice.nextMbAddr.resize(size_t(slice.picSizeInMbs));
    for (int32_t i = 0; i < slice.picSizeInMbs; ++i)
        slice.nextMbAddr[size_t(i)] = i + 1;
    slice.data.assign(rbsp.begin(), rbsp.end());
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

int32_t CH2SingleSliceRig::Run(const H2HostPreparedSlice& slice, int32_t (*kernel)(H2SliceContext*))
{
    CH2HostSliceSetup::FillSliceTables(slice, *mSliceTables);
    CH2HostSliceSetup::FillContext(slice, mDecodeTables, *mSliceTables, mShuffles, *mPicture, *mArrays, mReader,
                                   mContext);
    mData = std::make_unique<CKernelGuardedBuffer>(std::span<const uint8_t>(slice.data), CKernelGuardedBuffer::Flush::End,
                                                   1);
    mReader.mData = mData->Data();
    return kernel ? kernel(&mContext) : CH2SingleIntraDecoder::RunEntry(slice.kind, &mContext);
}
