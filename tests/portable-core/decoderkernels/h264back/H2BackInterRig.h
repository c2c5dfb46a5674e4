#pragma once

#include "portable-core/decoderkernels/h264back/H2_BACK.h"
#include "portable-core/decoderkernels/h264common/H2BackParams.h"
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"
#include "tests/support/GuardedMemory.h"

#include <cstring>
#include <numeric>
#include <vector>

// One inter macroblock at a time through a reconstruction kernel: a picture
// of 2 x 2 macroblocks, a reference picture of the same strides whose
// samples the motion records point into, the interpolation kernels, the
// reference-index grids, one weight table for all three weight sets, and
// `scratch` ending at a guard page (weightRound 1 in every lane).
class H2BackInterRig {
public:
    static constexpr int kWidthInMbs = 2;
    static constexpr int kHeightInMbs = 2;
    static constexpr int kLumaStride = 16 * kWidthInMbs + 32;
    static constexpr int kChromaStride = 8 * kWidthInMbs + 32;
    static constexpr int kGridStride = 2 * kWidthInMbs + 4;
    static constexpr int kRefCountL0 = 4;

    H2BackInterRig()
        : mLuma(kLumaStride * (16 * kHeightInMbs + 2)), mChroma(kChromaStride * (8 * kHeightInMbs + 2) * 2),
          mReference(kLumaStride * 64), mScratch(H2BackParams::kH2BackScratchBytes), mSlots(kH2RecordLongSlots + 8),
          mMotion(64), mGrid0(size_t(kGridStride) * (4 * kHeightInMbs + 8)), mGrid1(mGrid0.size()),
          mWeights(64), mNext(2 * kWidthInMbs * kHeightInMbs + 1)
    {
        std::memset(&mParams, 0, sizeof(mParams));
        Describe(mParams.mbRing, reinterpret_cast<uint8_t*>(mSlots.data()), 16, int32_t(mSlots.size()));
        Describe(mParams.motionRing, reinterpret_cast<uint8_t*>(mMotion.data()), 32, int32_t(mMotion.size()));
        mParams.picture = &mPicture;
        mPicture.frameBuffers = &mBuffers;
        mParams.scratch = mScratch.End() - H2BackParams::kH2BackScratchBytes;
        std::memset(mParams.scratch, 0, H2BackParams::kH2BackScratchBytes);
        auto* round = reinterpret_cast<int16_t*>(mParams.scratch);
        for (int k = 0; k < 8; ++k)
            round[k] = 1;
        mParams.widthInMbs = kWidthInMbs;
        mParams.refCountL0 = kRefCountL0;
        std::iota(mNext.begin(), mNext.end(), 1);
        mParams.nextMbAddr = mNext.data();
        for (H2BackWeightSet& set : mParams.weightSets)
            set.mWeightPairs = mWeights.data();
        // The interpolation kernels, as a host installs them (tests replace
        // them with recording stubs where they look at the calls).
        for (int i = 0; i < 32; ++i)
            mParams.lumaPredFns[i] = kH2LowpassLuma[i >> 4][i & 15];
        for (int i = 0; i < 8; ++i)
            mParams.chromaPredFns[i] = kH2LowpassChroma[i >> 2][i & 3];
        uint8_t* luma = mLuma.Begin() + 2 * kLumaStride + 16;
        uint8_t* cb = mChroma.Begin() + 2 * kChromaStride + 16;
        uint8_t* cr = cb + kChromaStride * (8 * kHeightInMbs + 2);
        for (int set = 0; set < 3; ++set) {
            H2BackPlaneSet& planes = mBuffers.planeSets[set];
            const int field = set == 0 ? 0 : 1, bottom = set == 2 ? 1 : 0;
            planes.lumaBase = luma + bottom * kLumaStride;
            planes.cbBase = cb + bottom * kChromaStride;
            planes.crBase = cr + bottom * kChromaStride;
            planes.lumaStride = kLumaStride << field;
            planes.chromaStride = planes.crStride = kChromaStride << field;
            planes.refIdxGridL0 = mGrid0.data();
            planes.refIdxGridL1 = mGrid1.data();
            planes.refIdxGridStride = kGridStride;
        }
    }

    H2BackParams& Params() { return mParams; }
    const H2BackPlaneSet& Planes(int set) const { return mBuffers.planeSets[set]; }
    H2BackMbRecord& Record() { return *reinterpret_cast<H2BackMbRecord*>(mSlots.data()); }
    H2BackMotionRecord* Motion() { return reinterpret_cast<H2BackMotionRecord*>(mMotion.data()); }
    H2BackWeightEntry* Weights() { return mWeights.data(); }
    // A sample of the reference picture, rows kLumaStride apart; 48 rows
    // below it stay inside.
    uint8_t* Reference(int x, int y) const { return mReference.Begin() + kLumaStride * (8 + y) + 16 + x; }
    uint8_t* ReferenceBegin() const { return mReference.Begin(); }
    size_t ReferenceSize() const { return mReference.Size(); }

    // The grid cells of 8x8 block (c, r) of the macroblock at (column, mbRow):
    // reference indices, -1 for a list not used.
    void SetRefIdx(int column, int mbRow, int c, int r, int ref0, int ref1)
    {
        const size_t cell = size_t((4 * mbRow + 4 + 2 * r) * kGridStride + 2 * column + 2 + c);
        mGrid0[cell] = int16_t((ref0 + 1) << 6 | 0x15);
        mGrid1[cell] = int16_t((ref1 + 1) << 6 | 0x2A);
    }

    // The macroblock record with motion ends given in records from slot 0.
    void SetEnds(int lumaL0, int lumaL1, int chromaL0, int chromaL1)
    {
        const auto* first = reinterpret_cast<const uint8_t*>(Motion());
        Record().mcList1Luma = first + 32 * lumaL0;
        Record().mcLumaEnd = first + 32 * lumaL1;
        Record().mcList1Chroma = first + 32 * chromaL0;
        Record().mcChromaEnd = first + 32 * chromaL1;
    }

    int32_t Run(int32_t (*entry)(H2BackParams*), int32_t addr, uint32_t pictureFlags)
    {
        mParams.mbRing.readIndex = 0;
        mParams.mbRing.writeIndex = H2MacroblockRecord::SlotsFor(Record().flags);
        mParams.motionRing.readIndex = 0;
        mParams.motionRing.writeIndex = int32_t(mMotion.size()) - 1;
        mParams.pictureFlags = pictureFlags;
        mParams.startMbAddr = addr;
        mParams.endMbAddr = addr + 1;
        return entry(&mParams);
    }

private:
    struct alignas(16) Slot {
        uint8_t bytes[16];
    };
    struct alignas(32) MotionSlot {
        uint8_t bytes[32];
    };
    static void Describe(H2BackRing& ring, uint8_t* base, int32_t slotSize, int32_t capacity)
    {
        ring.base = base;
        ring.slotSize = slotSize;
        ring.capacity = capacity;
        ring.wrapIndex = capacity;
    }

    GuardedMemory mLuma, mChroma, mReference, mScratch;
    std::vector<Slot> mSlots;
    std::vector<MotionSlot> mMotion;
    std::vector<int16_t> mGrid0, mGrid1;
    std::vector<H2BackWeightEntry> mWeights;
    std::vector<int32_t> mNext;
    H2BackParams mParams;
    H2BackPicture mPicture{};
    H2BackFrameBuffers mBuffers{};
};
