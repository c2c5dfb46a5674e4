#pragma once

#include "portable-core/decoderkernels/h264common/H2BackParams.h"
#include "portable-core/decoderkernels/h264common/H2KernelContext.h"
#include "portable-core/decoderkernels/h264common/H2MacroblockQueue.h"
#include "portable-core/decoderkernels/h264common/H2SliceTables.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"
#include "tests/support/decoderkernels/h264host/CH2HostNeighbourArrays.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostRingReader.h"
#include "tests/support/decoderkernels/h264host/H2HostPreparedSlice.h"

#include <cstdint>
#include <memory>
#include <vector>

// One picture, its neighbour arrays, a macroblock ring and a motion ring for
// running slices through the front-end kernels: the context filled from a
// prepared slice as a host fills it at slice start, the slice data in a
// guarded copy, and the rings read back as a consumer reads them.
class CH2FrontSliceRig {
public:
    // The motion ring's minFree and the margin behind its capacity: the most
    // records one macroblock writes.
    static constexpr int32_t kMotionMargin = 32;

    // capacity, motionCapacity: slots of the macroblock and the motion ring
    // (the margin a record running past them needs comes on top).
    CH2FrontSliceRig(int widthInMbs, int frameHeightInMbs, int32_t capacity = 4096, int32_t motionCapacity = 4096);
    // Over a picture of the caller's (its samples are references of nothing
    // here: the caller names the references).
    CH2FrontSliceRig(CH2HostPicture& picture, int32_t capacity, int32_t motionCapacity);

    // The picture the next Start decodes into, in place of the one before
    // (rings and their storage kept; new neighbour arrays only for another
    // width): one rig serves every slice of a stream.
    void SetPicture(CH2HostPicture& picture);

    // The reference lists the next Start hands the kernels; until then every
    // index names one shared picture whose samples are never read.
    void SetReferences(const H2RefList& list0, const H2RefList& list1);

    // The co-located data the B kernels read from Start on: the three
    // records of the single-pass kernels' tables, turned into the front
    // end's direct-mode records (null: no co-located picture, the default).
    void SetColocated(const H2SliceTables* source);
    // The direct-mode record of structure k as Start filled it, for tests
    // that change it before Resume.
    H2DirectModeInfo& DirectInfo(int k) { return mSliceTables->directInfo[k]; }

    // Fills the context for the slice (arrays and ring reset first) without
    // running anything; Resume then calls the kind's entry point.
    void Start(const H2HostPreparedSlice& slice);
    // The state Start leaves, for the slice Start took, without copying its
    // data or filling its tables again.
    void Restart();

    // The entry point of a kind: the one table that sends every slice to
    // its kernel.
    static int32_t (*Entry(H2KernelKind kind))(H2KernelContext*);

    // One call of the kind's entry point with the context as it stands.
    int32_t Resume();

    // As Resume, with a kernel of the caller's choosing.
    int32_t Resume(int32_t (*kernel)(H2KernelContext*));

    // Start and one call.
    int32_t Run(const H2HostPreparedSlice& slice);

    // Start, then calls until the kernel stops for another reason than a
    // full ring, consuming the records after every call (each appended to
    // records when given, as many bytes as its slots, then the bytes of its
    // motion records; the record's motion pointers as offsets from its first
    // motion slot). A stop for a full ring that hands on nothing ends the loop
    // too.
    int32_t RunThrough(const H2HostPreparedSlice& slice, int32_t (*kernel)(H2KernelContext*),
                       std::vector<std::vector<uint8_t>>* records);
    // With the kind's entry point.
    int32_t RunThrough(const H2HostPreparedSlice& slice, std::vector<std::vector<uint8_t>>* records);

    H2KernelContext& Context() { return mContext; }
    H2SlotRing& Ring() { return mQueue.mbRing; }
    H2SlotRing& MotionRing() { return mQueue.mcRing; }
    // A back end's parameter block whose two rings are the rig's own (the
    // kernels' queue lies at its start): a back end consumes the records in
    // place, on this thread or another.
    H2BackParams& BackParams() { return mBlock.params; }
    // Hands back the motion records of the oldest unread macroblock record,
    // as a back end does after that macroblock (appending their bytes to
    // bytes when given); false when they do not lie in the motion ring.
    bool ReleaseMotion(const H2MacroblockRecord& record, std::vector<uint8_t>* bytes);
    CH2HostRingReader& Reader() { return mReader; }
    const H2BitReader& BitReader() const { return mBitReader; }
    CH2HostPicture& Picture() { return *mPicture; }
    CH2HostNeighbourArrays& Arrays() { return *mArrays; }
    const CKernelGuardedBuffer& Data() const { return *mData; }
    // Kernel calls RunThrough made, stops for a full ring included.
    int64_t Calls() const { return mCalls; }
    // Nothing was written behind the rings' margins.
    bool RingGuardIntact() const;

private:
    H2HostPreparedSlice mSlice;
    std::unique_ptr<H2SliceTables> mSliceTables;
    const H2SliceTables* mColocatedSource = nullptr;
    H2ColocatedMotion mColocated[3] = {};
    std::unique_ptr<CH2HostPicture> mOwnPicture;
    CH2HostPicture* mPicture = nullptr;
    H2RefList mRefLists[2] = {};
    std::unique_ptr<CH2HostNeighbourArrays> mArrays;
    // The geometry the arrays were made for: the picture they were made with
    // may be gone by the time the next one is set.
    int32_t mArraysWidthInMbs = 0;
    int32_t mArraysMbStride = 0;
    std::unique_ptr<CKernelGuardedBuffer> mData;
    // Ring storage: the slots are left as the allocation gives them (the
    // kernels write a slot before anything reads it); the guard bytes behind
    // them hold their pattern.
    struct Slots {
        Slots(size_t slotBytes, size_t guardBytes, uint8_t guard);
        uint8_t* data() { return bytes.get(); }
        std::unique_ptr<uint8_t[]> bytes;
        size_t size;
    };
    Slots mSlots;
    Slots mMotionSlots;
    H2PlaneSet mPlaneSets[3] = {};
    H2PictureRecord mPictureRecord = {};
    // The queue the kernels write and the back-end block that reads it share
    // their two rings.
    union QueueBlock {
        H2BackParams params;
        H2MacroblockQueue queue;
    };
    QueueBlock mBlock = {};
    H2MacroblockQueue& mQueue = mBlock.queue;
    H2BitReader mBitReader = {};
    H2KernelContext mContext = {};
    CH2HostRingReader mReader;
    int64_t mCalls = 0;
};
