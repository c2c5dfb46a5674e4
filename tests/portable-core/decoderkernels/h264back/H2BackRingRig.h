#pragma once

#include "portable-core/decoderkernels/h264back/H2BackMbPosition.h"
#include "portable-core/decoderkernels/h264common/H2BackParams.h"
#include "portable-core/decoderkernels/h264front/H2FrontRing.h"

#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

// A parameter block over hand-built rings and planes for the macroblock
// loop. Records are published as the front end's producer does (a record
// that reaches the ring's end runs into the margin behind it, the wrap limit
// marks its end and writing goes on at slot 0), through the same ring code.
class H2BackRingRig {
public:
    struct alignas(16) Slot {
        uint8_t bytes[16];
    };
    struct alignas(32) MotionSlot {
        uint8_t bytes[32];
    };

    H2BackRingRig(int mbCapacity, int motionCapacity, int widthInMbs, int heightInMbs)
        : mParams(std::make_unique<H2BackParams>()),
          mMbSlots(size_t(mbCapacity + kH2RecordLongSlots)),
          mMotionSlots(size_t(motionCapacity + 64)),
          mLumaStride(16 * widthInMbs + 32),
          mChromaStride(8 * widthInMbs + 32),
          mLuma(size_t(mLumaStride) * size_t(32 * heightInMbs + 40) / 16),  // MBAFF rows reach 2 x height
          mChroma(size_t(mChromaStride) * size_t(16 * heightInMbs + 24) * 2),
          mReference(64 * 64),
          mScratch(H2BackParams::kH2BackScratchBytes / 16),
          mShuffles(164),
          mNext(size_t(2 * widthInMbs * heightInMbs + 1))
    {
        H2BackParams& p = *mParams;
        std::memset(&p, 0, sizeof(p));
        Describe(p.mbRing, reinterpret_cast<uint8_t*>(mMbSlots.data()), 16, mbCapacity);
        Describe(p.motionRing, reinterpret_cast<uint8_t*>(mMotionSlots.data()), 32, motionCapacity);
        p.mbRing.minFree = kH2RecordLongSlots;
        p.motionRing.minFree = 32;
        p.picture = &mPicture;
        mPicture.frameBuffers = &mBuffers;
        // Planes keep two rows above and 16 columns each side, which the
        // kernels' intra path reads; the reconstruction results are not
        // what these tests look at.
        const int32_t lumaStride = mLumaStride;
        const int32_t chromaStride = mChromaStride;
        uint8_t* luma = reinterpret_cast<uint8_t*>(mLuma.data()) + 2 * lumaStride + 16;
        uint8_t* cb = mChroma.data() + 2 * chromaStride + 16;
        uint8_t* cr = cb + mChroma.size() / 2;
        p.scratch = reinterpret_cast<uint8_t*>(mScratch.data());
        p.intraShuffleTable = reinterpret_cast<const uint8_t*>(mShuffles.data());
        for (int set = 0; set < 3; ++set) {
            H2BackPlaneSet& planes = mBuffers.planeSets[set];
            const int field = set == 0 ? 0 : 1;
            const int bottom = set == 2 ? 1 : 0;
            planes.lumaBase = luma + bottom * lumaStride;
            planes.cbBase = cb + bottom * chromaStride;
            planes.crBase = cr + bottom * chromaStride;
            planes.lumaStride = lumaStride << field;
            planes.chromaStride = chromaStride << field;
            planes.crStride = planes.chromaStride;
        }
        p.widthInMbs = widthInMbs;
        std::iota(mNext.begin(), mNext.end(), 1);
        p.nextMbAddr = mNext.data();
        p.endMbAddr = int32_t(mNext.size());
        for (auto& fn : p.lumaPredFns)
            fn = &SkipLumaRows;
        for (auto& fn : p.chromaPredFns)
            fn = &SkipChromaRows;
    }

    H2BackParams& Params() { return *mParams; }
    std::vector<int32_t>& NextMbAddr() { return mNext; }
    const H2BackPlaneSet& Planes(int set) const { return mBuffers.planeSets[set]; }

    // Publishes one macroblock record with `list0` and `list1` motion records
    // (inter macroblocks); the chroma walks end `chromaShort` records before
    // the luma walks. The record's first intra byte carries `tag`.
    H2BackMbRecord* Publish(uint32_t flags, int list0, int list1, uint8_t tag, int chromaShort = 0)
    {
        H2BackParams& p = *mParams;
        const int motion = list0 + list1;
        const uint8_t* first = H2FrontRing::Record(p.motionRing);
        if (motion > 0) {
            auto* records = reinterpret_cast<H2BackMotionRecord*>(H2FrontRing::Record(p.motionRing));
            for (int i = 0; i < motion; ++i)
                records[i] = H2BackMotionRecord{Reference(), nullptr, nullptr, uint32_t(tag), uint32_t(i)};
        }
        auto* record = reinterpret_cast<H2BackMbRecord*>(H2FrontRing::Record(p.mbRing));
        std::memset(record, 0, 64);
        record->flags = flags;
        record->intraModes[0] = tag;
        record->mcList1Luma = first + 32 * list0;
        record->mcList1Chroma = first + 32 * (list0 > chromaShort ? list0 - chromaShort : 0);
        record->mcLumaEnd = first + 32 * motion;
        record->mcChromaEnd = first + 32 * (motion - chromaShort);
        if (motion > 0)
            H2FrontRing::Advance(p.motionRing, motion);
        H2FrontRing::Advance(p.mbRing, H2MacroblockRecord::SlotsFor(flags));
        return record;
    }

    // A reference sample with room for any copy's rows at the rig's strides.
    const uint8_t* Reference() const { return mReference.data(); }

    bool HasRoom() { return H2FrontRing::HasRoom(mParams->mbRing) && H2FrontRing::HasRoom(mParams->motionRing); }

private:
    static void Describe(H2BackRing& ring, uint8_t* base, int32_t slotSize, int32_t capacity)
    {
        ring.base = base;
        ring.slotSize = slotSize;
        ring.capacity = capacity;
        ring.wrapIndex = capacity;
    }
    // Interpolation stand-ins that write nothing and return dst advanced past
    // the block's rows, as the kernels' contract has it (the luma walk merges
    // narrow blocks at the returned position).
    static uint8_t* SkipLumaRows(uint8_t* dst, const H2BackMotionRecord* record, int32_t, uint32_t)
    {
        return dst + 8 * (4 << ((record->mLumaWord >> 8) & 3));
    }
    static uint8_t* SkipChromaRows(uint8_t* dst, const H2BackMotionRecord* record, int32_t, uint32_t)
    {
        return dst + 8 * (2 << ((record->mChromaWord >> 8) & 3));
    }

    std::unique_ptr<H2BackParams> mParams;
    std::vector<Slot> mMbSlots;
    std::vector<MotionSlot> mMotionSlots;
    int32_t mLumaStride;
    int32_t mChromaStride;
    std::vector<Slot> mLuma;
    std::vector<uint8_t> mChroma;
    std::vector<uint8_t> mReference;  // what integer-position copies read
    std::vector<Slot> mScratch;
    std::vector<Slot> mShuffles;
    std::vector<int32_t> mNext;
    H2BackPicture mPicture{};
    H2BackFrameBuffers mBuffers{};
};

// A step that records what the loop hands it.
struct H2BackSeen {
    H2BackMbPosition position;
    const H2BackMbRecord* record;
    const H2BackMotionRecord* motion;
    uint32_t flags;
    uint8_t tag;
};

template <bool Inter>
struct H2BackRecordingStep {
    static constexpr bool kInter = Inter;
    std::vector<H2BackSeen> seen;

    void operator()(H2BackParams*, const H2BackMbRecord* record, const H2BackMotionRecord* motion,
                    const H2BackMbPosition& position)
    {
        seen.push_back({position, record, motion, record->flags, record->intraModes[0]});
    }
};
