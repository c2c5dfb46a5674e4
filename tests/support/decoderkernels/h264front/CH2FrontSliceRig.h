#pragma once

#include "portable-core/decoderkernels/h264common/H2KernelContext.h"
#include "portable-core/decoderkernels/h264common/H2SliceTables.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"
#include "tests/support/decoderkernels/h264host/CH2HostNeighbourArrays.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostRingReader.h"
#include "tests/support/decoderkernels/h264host/H2HostPreparedSlice.h"

#include <cstdint>
#include <memory>
#include <vector>

// One picture, its neighbour arrays and a macroblock ring for running slices
// through the front-end kernels: the context filled from a prepared slice as
// a host fills it at slice start, the slice data in a guarded copy, and the
// ring read back as a consumer reads it.
class CH2FrontSliceRig {
public:
    // capacity: slots of the macroblock ring (the margin a record running past
    // it needs comes on top).
    CH2FrontSliceRig(int widthInMbs, int frameHeightInMbs, int32_t capacity = 4096);

    // Fills the context for the slice (arrays and ring reset first) without
    // running anything; Resume then calls the kind's entry point.
    void Start(const H2HostPreparedSlice& slice);

    // One call of the kind's entry point with the context as it stands.
    int32_t Resume();

    // Start and one call.
    int32_t Run(const H2HostPreparedSlice& slice);

    H2KernelContext& Context() { return mContext; }
    H2SlotRing& Ring() { return mQueue.mbRing; }
    CH2HostRingReader& Reader() { return mReader; }
    const H2BitReader& BitReader() const { return mBitReader; }
    CH2HostPicture& Picture() { return *mPicture; }
    CH2HostNeighbourArrays& Arrays() { return *mArrays; }

private:
    H2HostPreparedSlice mSlice;
    std::unique_ptr<H2SliceTables> mSliceTables;
    std::unique_ptr<CH2HostPicture> mPicture;
    std::unique_ptr<CH2HostNeighbourArrays> mArrays;
    std::unique_ptr<CKernelGuardedBuffer> mData;
    std::vector<uint8_t> mSlots;
    H2PlaneSet mPlaneSets[3] = {};
    H2PictureRecord mPictureRecord = {};
    H2MacroblockQueue mQueue = {};
    H2BitReader mBitReader = {};
    H2KernelContext mContext = {};
    CH2HostRingReader mReader;
};
