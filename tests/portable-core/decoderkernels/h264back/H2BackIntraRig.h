#pragma once

#include "portable-core/decoderkernels/h264back/H2_BACK.h"
#include "portable-core/decoderkernels/h264common/H2BackParams.h"
#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"

#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

// One intra macroblock record at a time through a reconstruction kernel, on
// a picture of 3 x 2 macroblocks whose planes keep 16 columns on each side
// and end at a guard page; `scratch` ends at a
// guard page too. Field plane sets take every other row of the frame.
class H2BackIntraRig {
public:
    static constexpr int kWidthInMbs = 3;
    static constexpr int kHeightInMbs = 2;
    static constexpr int kLumaStride = 16 * kWidthInMbs + 32;
    static constexpr int kChromaStride = 8 * kWidthInMbs + 32;
    static constexpr int kLumaRows = 16 * kHeightInMbs + 2;
    static constexpr int kChromaRows = 8 * kHeightInMbs + 2;

    H2BackIntraRig()
        : mLuma(kLumaStride * kLumaRows), mCb(kChromaStride * kChromaRows), mCr(kChromaStride * kChromaRows),
          mScratch(H2BackParams::kH2BackScratchBytes), mSlots(kH2RecordLongSlots + 8),
          mNext(2 * kWidthInMbs * kHeightInMbs + 1)
    {
        CH2HostIntraShuffleTable::Fill(mShuffles);
        std::memset(&mParams, 0, sizeof(mParams));
        mParams.mbRing.base = reinterpret_cast<uint8_t*>(mSlots.data());
        mParams.mbRing.slotSize = 16;
        mParams.mbRing.capacity = int32_t(mSlots.size());
        mParams.mbRing.wrapIndex = mParams.mbRing.capacity;
        mParams.picture = &mPicture;
        mPicture.frameBuffers = &mBuffers;
        mParams.intraShuffleTable = reinterpret_cast<const uint8_t*>(&mShuffles);
        mParams.scratch = mScratch.End() - H2BackParams::kH2BackScratchBytes;
        mParams.widthInMbs = kWidthInMbs;
        std::iota(mNext.begin(), mNext.end(), 1);
        mParams.nextMbAddr = mNext.data();
        for (int set = 0; set < 3; ++set) {
            H2BackPlaneSet& planes = mBuffers.planeSets[set];
            const int field = set == 0 ? 0 : 1, bottom = set == 2 ? 1 : 0;
            planes.lumaBase = LumaOrigin() + bottom * kLumaStride;
            planes.cbBase = CbOrigin() + bottom * kChromaStride;
            planes.crBase = CrOrigin() + bottom * kChromaStride;
            planes.lumaStride = kLumaStride << field;
            planes.chromaStride = planes.crStride = kChromaStride << field;
        }
    }

    H2BackParams& Params() { return mParams; }
    H2BackMbRecord& Record() { return *reinterpret_cast<H2BackMbRecord*>(mSlots.data()); }

    // Sample (0, 0) of each frame plane; two rows above (one for each field)
    // and the margins are readable.
    uint8_t* LumaOrigin() const { return mLuma.End() - kLumaStride * (kLumaRows - 2) + 16; }
    uint8_t* CbOrigin() const { return mCb.End() - kChromaStride * (kChromaRows - 2) + 16; }
    uint8_t* CrOrigin() const { return mCr.End() - kChromaStride * (kChromaRows - 2) + 16; }

    void FillRandom(std::mt19937& random)
    {
        for (const GuardedMemory* memory : {&mLuma, &mCb, &mCr})
            for (uint8_t* p = memory->Begin(); p != memory->End(); ++p)
                *p = uint8_t(random());
    }

    // The three planes, margins included, as one byte string.
    std::vector<uint8_t> Snapshot() const
    {
        std::vector<uint8_t> bytes;
        for (const GuardedMemory* memory : {&mLuma, &mCb, &mCr})
            bytes.insert(bytes.end(), memory->Begin(), memory->End());
        return bytes;
    }

    // Publishes the record (built in Record()) and runs one call of the
    // kernel from addr; returns the kernel's result.
    int32_t Run(int32_t (*entry)(H2BackParams*), int32_t addr, uint32_t pictureFlags)
    {
        mParams.mbRing.readIndex = 0;
        mParams.mbRing.writeIndex = H2MacroblockRecord::SlotsFor(Record().flags);
        mParams.pictureFlags = pictureFlags;
        mParams.startMbAddr = addr;
        mParams.endMbAddr = addr + 1;
        return entry(&mParams);
    }

private:
    struct alignas(16) Slot {
        uint8_t bytes[16];
    };
    GuardedMemory mLuma, mCb, mCr, mScratch;
    std::vector<Slot> mSlots;
    std::vector<int32_t> mNext;
    H2IntraShuffleTable mShuffles;
    H2BackParams mParams;
    H2BackPicture mPicture{};
    H2BackFrameBuffers mBuffers{};
};
