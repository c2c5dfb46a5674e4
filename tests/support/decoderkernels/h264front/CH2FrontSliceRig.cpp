#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"

#include "portable-core/decoderkernels/h264front/H2_FRONT.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostFrontTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"

#include <cstring>
#include <span>

namespace {

constexpr size_t kRingGuardBytes = 256;
constexpr uint8_t kRingGuard = 0xA5;

const CH2HostFrontTables& SharedFrontTables()
{
    static const CH2HostFrontTables tables;
    return tables;
}

using Entry = int32_t (*)(H2KernelContext*);

constexpr Entry kEntries[kH2KernelKindCount] = {
    H2FrontRunCavlcI,           H2FrontRunCavlcP,           H2FrontRunCavlcBSpatial,
    H2FrontRunCavlcBTemporal,   H2FrontRunCabacI,           H2FrontRunCabacP,
    H2FrontRunCabacBSpatial,    H2FrontRunCabacBTemporal,   H2FrontRunCavlcIMbaff,
    H2FrontRunCavlcPMbaff,      H2FrontRunCavlcBSpatialMbaff, H2FrontRunCavlcBTemporalMbaff,
    H2FrontRunCabacIMbaff,      H2FrontRunCabacPMbaff,      H2FrontRunCabacBSpatialMbaff,
    H2FrontRunCabacBTemporalMbaff,
};

}  // namespace

CH2FrontSliceRig::CH2FrontSliceRig(int widthInMbs, int frameHeightInMbs, int32_t capacity)
    : mSliceTables(std::make_unique<H2SliceTables>()),
      mPicture(std::make_unique<CH2HostPicture>(widthInMbs, frameHeightInMbs)),
      mSlots(size_t(capacity + kH2RecordLongSlots) * kH2RecordSlotBytes + kRingGuardBytes, kRingGuard),
      mReader(mQueue.mbRing)
{
    mArrays = std::make_unique<CH2HostNeighbourArrays>(widthInMbs, mPicture->MbStride());
    mQueue.mbRing = {mSlots.data(), kH2RecordSlotBytes, capacity, kH2RecordLongSlots, 0, 0, capacity};
}

void CH2FrontSliceRig::Start(const H2HostPreparedSlice& slice)
{
    mSlice = slice;
    CH2HostSliceSetup::FillSliceTables(mSlice, *mSliceTables);
    mData = std::make_unique<CKernelGuardedBuffer>(std::span<const uint8_t>(mSlice.data),
                                                   CKernelGuardedBuffer::Flush::End, 1);
    Restart();
}

void CH2FrontSliceRig::Restart()
{
    mArrays->ResetForSlice(mSlice.cabac);
    mBitReader = {mData->Data(), mSlice.bitPos, mSlice.bitLimit};

    for (int k = 0; k < 3; ++k) {
        const H2StructureView& view = mPicture->View(k);
        H2PlaneSet& set = mPlaneSets[k];
        set = {};
        set.refIdxL0 = view.mRefWords[0];
        set.refIdxL1 = view.mRefWords[1];
        set.mvL0 = reinterpret_cast<int32_t*>(view.mMvs[0]);
        set.mvL1 = reinterpret_cast<int32_t*>(view.mMvs[1]);
        set.lumaPitch = view.mStrideY;
        set.planeWidth = view.mMotionWidth;
        set.colocatedOffset = view.mColRowOffset;
        set.fieldFlag = view.mFieldView;
    }
    const H2Picture& record = mPicture->Record(mSlice.view);
    mPictureRecord = {record.mMbCount, record.mMbInfo, mPlaneSets};

    mQueue.mbRing.readIndex = mQueue.mbRing.writeIndex = 0;
    mQueue.mbRing.wrapIndex = mQueue.mbRing.capacity;
    mQueue.nextMbAddr = mSlice.nextMbAddr.data();

    std::memset(&mContext, 0, sizeof(mContext));
    mContext.topCoeffCounts = mArrays->TopCoeffCounts();
    mContext.topAbsMvd = mArrays->TopAbsMvd();
    mContext.topIntraModes = mArrays->TopIntraModes();
    mContext.topMbSummary = mArrays->TopSummaries();
    mContext.leftCache = mArrays->MbWork();
    mContext.bitReader = &mBitReader;
    mContext.dequantTables = mSliceTables.get();
    mContext.tables = &SharedFrontTables().Tables();
    mContext.queue = &mQueue;
    mContext.picture = &mPictureRecord;
    mContext.sliceTag = mSlice.sliceTag;
    mContext.picWidthInMbs = mSlice.picWidthInMbs;
    mContext.picHeightInMbs = mSlice.picHeightInMbs;
    mContext.endMbAddr = mSlice.endMbAddr;
    mContext.lastMbColumn = mSlice.picWidthInMbs + 1;
    mContext.qpY = mSlice.qpY;
    mContext.sliceFlags = mSlice.flags;
    mContext.chromaQpIndexOffset = mSlice.chromaQpIndexOffset;
    mContext.secondChromaQpIndexOffset = mSlice.secondChromaQpIndexOffset;
    mContext.maxRefIdxL0 = mSlice.numRefIdxL0ActiveMinus1;
    mContext.maxRefIdxL1 = mSlice.numRefIdxL1ActiveMinus1;
    mContext.mbInfoStride = mPicture->MbStride();
    mContext.qpDeltaZeroBits = 2;
    for (uint16_t& summary : mContext.neighbourSummaries)
        summary = 4;
    CH2HostCabacTables::FillStateRows(
        std::span<H2CabacStateRow, kH2CabacStateCount>(reinterpret_cast<H2CabacStateRow*>(mContext.cabacTransitions),
                                                       kH2CabacStateCount));
    std::memcpy(mContext.cabacStates, mSlice.cabacContexts, sizeof(mSlice.cabacContexts));
    mContext.mbAddr = mSlice.mbAddr;
    mContext.pendingSkipRun = -1;
}

int32_t CH2FrontSliceRig::Resume()
{
    return kEntries[int(mSlice.kind)](&mContext);
}

int32_t CH2FrontSliceRig::Resume(int32_t (*kernel)(H2KernelContext*))
{
    return kernel(&mContext);
}

bool CH2FrontSliceRig::RingGuardIntact() const
{
    for (size_t i = mSlots.size() - kRingGuardBytes; i < mSlots.size(); ++i)
        if (mSlots[i] != kRingGuard)
            return false;
    return true;
}

int32_t CH2FrontSliceRig::RunThrough(const H2HostPreparedSlice& slice, int32_t (*kernel)(H2KernelContext*),
                                     std::vector<std::vector<uint8_t>>* records)
{
    Start(slice);
    for (;;) {
        const int32_t result = kernel(&mContext);
        int consumed = 0;
        while (const H2MacroblockRecord* record = mReader.Peek()) {
            if (records != nullptr)
                records->push_back(CH2HostRingReader::RecordBytes(*record));
            if (!mReader.Release())
                return result;
            ++consumed;
        }
        if (result < 0 || mContext.queueFull == 0 || consumed == 0)
            return result;
        mContext.queueFull = 0;
        mContext.mbAddr = result;
    }
}

int32_t CH2FrontSliceRig::Run(const H2HostPreparedSlice& slice)
{
    Start(slice);
    return Resume();
}
