/*
 * Sets up and drives the front-end kernels for one slice at a time. Start copies the slice, fills
 * the slice tables and the bitstream buffer and calls Restart, which points a zeroed kernel
 * context at them, at the picture and at the emptied rings. Kernel calls then write macroblock
 * records to one ring and prediction blocks to the other, and the caller, or RunThrough, consumes
 * both in step. After a stop on a full ring, room has to be made, queueFull cleared and the
 * returned address stored in mbAddr before the next call.
 */
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"

#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "portable-core/decoderkernels/h264common/H2PredBlock.h"
#include "portable-core/decoderkernels/h264front/H2_FRONT.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostFrontTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace {

// Pattern bytes behind the storage of each ring, which RingGuardIntact compares to find a write
// past the end.
constexpr size_t kRingGuardBytes = 256;
constexpr uint8_t kRingGuard = 0xA5;

const CH2HostFrontTables& SharedFrontTables()
{
    static const CH2HostFrontTables tables;
    return tables;
}

using Entry = int32_t (*)(H2KernelContext*);

// Indexed by the numeric H2KernelKind, so the order is fixed: the low two bits pick I, P, spatial
// B or temporal B, 4 adds CABAC and 8 adds MBAFF. Kind 14 = 8 + 4 + 2 is therefore the CABAC
// spatial B kernel for MBAFF.
constexpr Entry kEntries[kH2KernelKindCount] = {
    H2FrontRunCavlcI,           H2FrontRunCavlcP,           H2FrontRunCavlcBSpatial,
    H2FrontRunCavlcBTemporal,   H2FrontRunCabacI,           H2FrontRunCabacP,
    H2FrontRunCabacBSpatial,    H2FrontRunCabacBTemporal,   H2FrontRunCavlcIMbaff,
    H2FrontRunCavlcPMbaff,      H2FrontRunCavlcBSpatialMbaff, H2FrontRunCavlcBTemporalMbaff,
    H2FrontRunCabacIMbaff,      H2FrontRunCabacPMbaff,      H2FrontRunCabacBSpatialMbaff,
    H2FrontRunCabacBTemporalMbaff,
};

// Every reference of every list names one picture in a block shared by all
// rigs, so that two rigs write the same motion records; its samples are never
// read here.
const H2RefEntry* SharedReferences()
{
    // A 16 MiB block with the planes at 4, 8 and 12 MiB, so an address less than 4 MiB before or
    // after a plane's start still lies in the block.
    static const std::vector<uint8_t> samples(size_t(16) << 20);
    static const H2RefPicture picture{samples.data() + (size_t(4) << 20), samples.data() + (size_t(8) << 20),
                                      samples.data() + (size_t(12) << 20)};
    static const auto entries = [] {
        std::vector<H2RefEntry> list(64);
        for (H2RefEntry& entry : list)
            entry = {&picture, 0};
        return list;
    }();
    return entries.data();
}

}  // namespace

// The queue the front end writes and the parameter block the back end reads have their rings at
// the same offsets, and the queue ends before weightSets, so one block can serve both and filling
// in the weight sets leaves the rings alone.
static_assert(offsetof(H2MacroblockQueue, mbRing) == offsetof(H2BackParams, mbRing));
static_assert(offsetof(H2MacroblockQueue, mcRing) == offsetof(H2BackParams, motionRing));
static_assert(sizeof(H2MacroblockQueue) <= offsetof(H2BackParams, weightSets));

CH2FrontSliceRig::Slots::Slots(size_t slotBytes, size_t guardBytes, uint8_t guard)
    : bytes(new uint8_t[slotBytes + guardBytes]), size(slotBytes + guardBytes)
{
    std::memset(bytes.get() + slotBytes, guard, guardBytes);
}

// The picture is made first and passed by reference to the other constructor; mOwnPicture then
// takes it over, so this rig deletes it, unlike a picture handed in by the caller.
CH2FrontSliceRig::CH2FrontSliceRig(int widthInMbs, int frameHeightInMbs, int32_t capacity, int32_t motionCapacity)
    : CH2FrontSliceRig(*new CH2HostPicture(widthInMbs, frameHeightInMbs), capacity, motionCapacity)
{
    mOwnPicture.reset(mPicture);
}

CH2FrontSliceRig::CH2FrontSliceRig(CH2HostPicture& picture, int32_t capacity, int32_t motionCapacity)
    : mSliceTables(std::make_unique<H2SliceTables>()),
      mPicture(&picture),
      mSlots(size_t(capacity + kH2RecordLongSlots) * kH2RecordSlotBytes, kRingGuardBytes, kRingGuard),
      mMotionSlots(size_t(motionCapacity + kMotionMargin) * sizeof(H2PredBlock), kRingGuardBytes, kRingGuard),
      mReader(mQueue.mbRing)
{
    mRefLists[0] = mRefLists[1] = {SharedReferences(), 64};
    mArraysWidthInMbs = picture.WidthInMbs();
    mArraysMbStride = picture.MbStride();
    mArrays = std::make_unique<CH2HostNeighbourArrays>(mArraysWidthInMbs, mArraysMbStride);
    // The storage has margin slots beyond capacity, so that a record or a run of blocks that
    // starts in the last slot stays contiguous rather than being split at the wrap.
    mQueue.mbRing = {mSlots.data(), kH2RecordSlotBytes, capacity, kH2RecordLongSlots, 0, 0, capacity};
    mQueue.mcRing = {mMotionSlots.data(), int32_t(sizeof(H2PredBlock)), motionCapacity, kMotionMargin, 0, 0,
                     motionCapacity};
}

// Until Start runs, the context still points at the old picture's data and, if the size changed,
// at freed neighbour arrays, so no kernel may be called in between.
void CH2FrontSliceRig::SetPicture(CH2HostPicture& picture)
{
    if (picture.WidthInMbs() != mArraysWidthInMbs || picture.MbStride() != mArraysMbStride) {
        mArraysWidthInMbs = picture.WidthInMbs();
        mArraysMbStride = picture.MbStride();
        mArrays = std::make_unique<CH2HostNeighbourArrays>(mArraysWidthInMbs, mArraysMbStride);
    }
    mPicture = &picture;
}

void CH2FrontSliceRig::SetColocated(const H2SliceTables* source)
{
    mColocatedSource = source;
}

void CH2FrontSliceRig::Start(const H2HostPreparedSlice& slice)
{
    // A copy of its own, because the queue keeps a pointer into its nextMbAddr for as long as the
    // kernels run.
    mSlice = slice;
    CH2HostSliceSetup::FillSliceTables(mSlice, *mSliceTables);
    for (int k = 0; k < 3; ++k) {
        H2DirectModeInfo& info = mSliceTables->directInfo[k];
        info = {};
        info.colStructure = 3;
        if (mColocatedSource == nullptr)
            continue;
        const H2Colocated& col = mColocatedSource->mColocated[k];
        if (col.mColMaps != nullptr) {
            // Held in a member because info.colocated keeps its address; without maps that pointer
            // stays null.
            mColocated[k] = {static_cast<const int16_t*>(col.mColMaps[0]), static_cast<const int16_t*>(col.mColMaps[1]),
                             static_cast<const int32_t*>(col.mColMaps[2]), static_cast<const int32_t*>(col.mColMaps[3])};
            info.colocated = &mColocated[k];
        }
        info.colStructure = col.mColStructure;
        info.colZeroBlocked = col.mColRefKind;
        for (int list = 0; list < 2; ++list)
            info.colMaps[list] = {col.mColToL0[list], col.mColToL0Count[list]};
        info.distScaleFactors = col.mDistScale;
        info.colBottomPair = col.mColBottomPair;
    }
    for (int list = 0; list < 2; ++list)
        mSliceTables->mRefLists[list] = mRefLists[list];
    mData = std::make_unique<CKernelGuardedBuffer>(std::span<const uint8_t>(mSlice.data),
                                                   CKernelGuardedBuffer::Flush::End, 1);
    Restart();
}

void CH2FrontSliceRig::SetReferences(const H2RefList& list0, const H2RefList& list1)
{
    mRefLists[0] = list0;
    mRefLists[1] = list1;
}

// Rewinds to the start of the slice that Start stored, keeping its data and tables. The ring
// indices are plain stores, so a consumer on another thread must have finished first; whatever it
// left in the rings is dropped.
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
    mQueue.mcRing.readIndex = mQueue.mcRing.writeIndex = 0;
    mQueue.mcRing.wrapIndex = mQueue.mcRing.capacity;
    mQueue.nextMbAddr = mSlice.nextMbAddr.data();

    // Fields not named below, queueFull among them, begin at zero. The CABAC rows and states are
    // stored inside the context, so this has to come before they are filled in.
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

int32_t (*CH2FrontSliceRig::Entry(H2KernelKind kind))(H2KernelContext*)
{
    return kEntries[int(kind)];
}

int32_t CH2FrontSliceRig::Resume()
{
    return Entry(mSlice.kind)(&mContext);
}

int32_t CH2FrontSliceRig::Resume(int32_t (*kernel)(H2KernelContext*))
{
    return kernel(&mContext);
}

bool CH2FrontSliceRig::RingGuardIntact() const
{
    for (const Slots* slots : {&mSlots, &mMotionSlots})
        for (size_t i = slots->size - kRingGuardBytes; i < slots->size; ++i)
            if (slots->bytes[i] != kRingGuard)
                return false;
    return true;
}

bool CH2FrontSliceRig::ReleaseMotion(const H2MacroblockRecord& record, std::vector<uint8_t>* bytes)
{
    H2SlotRing& ring = mQueue.mcRing;
    const uint8_t* first = ring.base + ptrdiff_t(ring.readIndex) * ring.slotSize;
    if (record.mcLumaEnd == nullptr)
        return true;  // an I slice's macroblock
    // Luma and chroma blocks share the ring, so the later of the two ends closes the macroblock's
    // run. With 32-byte slots, a read index of 10 and an end 96 bytes on, next becomes 13.
    const uint8_t* end = record.mcLumaEnd > record.mcChromaEnd ? record.mcLumaEnd : record.mcChromaEnd;
    const ptrdiff_t length = end - first;
    const uint8_t* limit = ring.base + ptrdiff_t(ring.capacity + kMotionMargin) * ring.slotSize;
    // A false answer leaves the ring untouched. Passing also proves that the length is not
    // negative, since the list 1 luma start lies between first and mcLumaEnd.
    if (record.mcList1Luma < first || record.mcList1Chroma < first || record.mcList1Luma > record.mcLumaEnd ||
        record.mcList1Chroma > record.mcChromaEnd || end > limit || length % ring.slotSize != 0)
        return false;
    if (bytes != nullptr)
        bytes->insert(bytes->end(), first, end);
    int32_t next = ring.readIndex + int32_t(length / ring.slotSize);
    // An intra macroblock in a P or B slice is checked and its bytes copied, but it frees no
    // slots: the read index stays where it is for the next record.
    if ((record.flags & kH2MbIntra) == 0) {
        if (next >= std::atomic_ref<int32_t>(ring.wrapIndex).load(std::memory_order_acquire)) {
            // Restored before the release store of readIndex, so a producer that acquires the new
            // read index also sees the new wrap point.
            ring.wrapIndex = ring.capacity;
            next = 0;
        }
        std::atomic_ref<int32_t>(ring.readIndex).store(next, std::memory_order_release);
    }
    return true;
}

int32_t CH2FrontSliceRig::RunThrough(const H2HostPreparedSlice& slice, int32_t (*kernel)(H2KernelContext*),
                                     std::vector<std::vector<uint8_t>>* records)
{
    Start(slice);
    for (;;) {
        const int32_t result = kernel(&mContext);
        ++mCalls;
        int consumed = 0;
        while (const H2MacroblockRecord* record = mReader.Peek()) {
            std::vector<uint8_t> bytes = CH2HostRingReader::RecordBytes(*record);
            if (record->mcLumaEnd != nullptr) {
                // Ring positions differ from run to run; offsets do not.
                const uint8_t* first = mQueue.mcRing.base + ptrdiff_t(mQueue.mcRing.readIndex) * 32;
                // These replace four consecutive 8-byte pointers from mcList1Luma on, in this
                // order. A pointer 3 slots of 32 bytes past the read index becomes 96 wherever the
                // run lies in the ring.
                const int64_t offsets[4] = {record->mcList1Luma - first, record->mcList1Chroma - first,
                                            record->mcLumaEnd - first, record->mcChromaEnd - first};
                std::memcpy(bytes.data() + offsetof(H2MacroblockRecord, mcList1Luma), offsets, sizeof offsets);
                // Inter macroblocks leave the intra mode bytes as they found them.
                if ((record->flags & kH2MbIntra) == 0)
                    std::fill_n(bytes.begin() + offsetof(H2MacroblockRecord, intraModes), sizeof record->intraModes,
                                uint8_t(0));
            }
            if (!ReleaseMotion(*record, &bytes))
                return result;
            if (records != nullptr)
                records->push_back(std::move(bytes));
            if (!mReader.Release())
                return result;
            ++consumed;
        }
        // A full ring from which nothing could be consumed would stop the same way for ever, so
        // the run ends; queueFull then stays set, which tells this case from a finished slice.
        if (result < 0 || mContext.queueFull == 0 || consumed == 0)
            return result;
        mContext.queueFull = 0;
        mContext.mbAddr = result;
    }
}

int32_t CH2FrontSliceRig::RunThrough(const H2HostPreparedSlice& slice, std::vector<std::vector<uint8_t>>* records)
{
    return RunThrough(slice, kEntries[int(slice.kind)], records);
}

// Makes a single call and consumes nothing: the records stay in the rings, and queueFull tells
// whether a full ring cut the slice short.
int32_t CH2FrontSliceRig::Run(const H2HostPreparedSlice& slice)
{
    Start(slice);
    return Resume();
}
