#pragma once

#include "portable-core/decoderkernels/h264common/H2BitReader.h"
#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"
#include "portable-core/decoderkernels/h264common/H2KernelKind.h"
#include "portable-core/decoderkernels/h264common/H2RefEntry.h"
#include "portable-core/decoderkernels/h264common/H2RefPicture.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "portable-core/decoderkernels/h264common/H2SliceTables.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostNeighbourArrays.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostWeightTables.h"
#include "tests/support/decoderkernels/h264host/H2HostPreparedSlice.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// One picture and its neighbour arrays for running single slices through a
// kernel: slices made by the syntax writer or taken from a fixture, the
// slice data copied so that its padding ends right before a guard page. The
// constant tables are built once and shared by every rig. P and B slices
// see a fixed reference set: every list entry one patterned frame, whose
// motion maps (with varied reference indices and vectors) are also the
// co-located data, default weights and the host's interpolation.
class CH2SingleSliceRig {
public:
    CH2SingleSliceRig(int widthInMbs, int frameHeightInMbs);

    // A CAVLC I slice of a frame over the whole picture: its data (with the
    // eight zero bytes after it) and bit range, QP, flat matrices.
    static H2HostPreparedSlice IntraSlice(int widthInMbs, int heightInMbs, std::span<const uint8_t> rbsp,
                                          int32_t bitLimit, int32_t qpY);

    // Fills a context for the slice (the arrays reset first) and runs the
    // kind's entry point over a guarded copy of slice.data. The context stays
    // readable until the next call.
    int32_t Run(const H2HostPreparedSlice& slice);
    // As Run, with a kernel of the caller's choosing.
    int32_t Run(const H2HostPreparedSlice& slice, int32_t (*kernel)(H2SliceContext*));

    const H2SliceContext& Context() const { return mContext; }
    // The slice tables of the last run: its reference lists and co-located records.
    const H2SliceTables& SliceTables() const { return *mSliceTables; }
    const H2BitReader& Reader() const { return mReader; }
    CH2HostPicture& Picture() { return *mPicture; }
    CH2HostNeighbourArrays& Arrays() { return *mArrays; }
    const CKernelGuardedBuffer& Data() const { return *mData; }

private:
    const CH2HostDecodeTables& mDecodeTables;
    const H2IntraShuffleTable& mShuffles;
    std::unique_ptr<H2SliceTables> mSliceTables;
    std::unique_ptr<CH2HostPicture> mPicture;
    std::unique_ptr<CH2HostNeighbourArrays> mArrays;
    std::unique_ptr<CKernelGuardedBuffer> mData;
    void InstallReferences(const H2HostPreparedSlice& slice);
    std::unique_ptr<CH2HostPicture> mReference;
    H2RefPicture mReferencePlanes{};
    std::vector<H2RefEntry> mEntries[2];
    const void* mColMaps[4] = {};
    std::vector<int16_t> mColToL0[2];
    std::vector<int16_t> mDistScale;
    CH2HostWeightTables::Table mWeights[2];  // frame, field
    H2BitReader mReader{};
    H2SliceContext mContext{};
};
