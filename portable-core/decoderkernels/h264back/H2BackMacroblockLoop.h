#pragma once

#include "portable-core/decoderkernels/h264back/H2BackMbPosition.h"
#include "portable-core/decoderkernels/h264common/H2BackParams.h"

#include <atomic>
#include <cassert>
#include <cstdint>

// Debug builds check what the producer owes the loop: each list's walks end
// after the walk's start, list 0 before list 1, and inside the motion ring
// (the last record before a wrap may reach up to the ring's wrap limit).
inline void H2BackCheckMotionEnds([[maybe_unused]] H2BackRing& ring, [[maybe_unused]] const H2BackMbRecord* record,
                                  [[maybe_unused]] const H2BackMotionRecord* first)
{
#ifndef NDEBUG
    const int32_t wrap = std::atomic_ref<int32_t>(ring.wrapIndex).load(std::memory_order_acquire);
    const uint8_t* limit = ring.base + intptr_t(ring.slotSize) * (wrap > ring.capacity ? wrap : ring.capacity);
    const auto* start = reinterpret_cast<const uint8_t*>(first);
    assert(start <= record->mcList1Luma && record->mcList1Luma <= record->mcLumaEnd);
    assert(start <= record->mcList1Chroma && record->mcList1Chroma <= record->mcChromaEnd);
    assert(record->mcLumaEnd <= limit && record->mcChromaEnd <= limit);
#endif
}

// The macroblock loop every back-end kernel runs: it takes records from the
// macroblock ring while the producer publishes them, places each macroblock
// in its plane set (MBAFF: per macroblock, from its pair), hands it to the
// step, and advances both rings. `Step` reconstructs one macroblock; its
// kInter says whether the kernel consumes motion records of inter
// macroblocks. The loop returns the address at which the call stopped.
template <bool Mbaff, class Step>
int32_t H2BackRunMacroblocks(H2BackParams* params, Step& step)
{
    int32_t addr = params->startMbAddr;
    const int32_t width = params->widthInMbs;
    assert(width > 0);
    if (width <= 0)
        return addr;  // the row division would never end; nothing is consumed

    H2BackRing& mbRing = params->mbRing;
    H2BackRing& motionRing = params->motionRing;
    std::atomic_ref<int32_t> mbRead(mbRing.readIndex);
    std::atomic_ref<int32_t> mbWrite(mbRing.writeIndex);
    std::atomic_ref<int32_t> mbWrap(mbRing.wrapIndex);
    std::atomic_ref<int32_t> motionRead(motionRing.readIndex);
    std::atomic_ref<int32_t> motionWrap(motionRing.wrapIndex);

    H2BackFrameBuffers* buffers = params->picture->frameBuffers;
    const uint32_t flags = params->pictureFlags;
    const int32_t fixedSet = int32_t((flags >> 5) & 1) + int32_t((flags >> 6) & 1);

    if constexpr (Step::kInter) {
        for (int i = 1; i < 32; ++i)
            assert(params->lumaPredFns[i] != nullptr);
        for (int i = 1; i < 8; ++i)
            assert(params->chromaPredFns[i] != nullptr);
    }

    int32_t row = 0;
    for (;;) {
        const int32_t read = mbRead.load(std::memory_order_relaxed);
        if (read == mbWrite.load(std::memory_order_acquire)) {
            params->ringEmpty = 1;
            return addr;
        }
        const uintptr_t recordAddress =
            uintptr_t(mbRing.base) + uintptr_t(intptr_t(read) * intptr_t(mbRing.slotSize));
        if (recordAddress == 0) {
            params->ringEmpty = 1;
            return addr;
        }
        const auto* record = reinterpret_cast<const H2BackMbRecord*>(recordAddress);
        const int32_t motionReadIndex = motionRead.load(std::memory_order_relaxed);
        const auto* motion = reinterpret_cast<const H2BackMotionRecord*>(
            uintptr_t(motionRing.base) + uintptr_t(intptr_t(motionReadIndex) * intptr_t(motionRing.slotSize)));

        H2BackMbPosition pos;
        pos.mbAddr = addr;
        if constexpr (Mbaff) {
            const int32_t pair = addr >> 1;
            while (pair - row * width >= width)
                ++row;
            pos.column = pair - row * width;
            const bool fieldMb = (record->flags & kH2BackMbFieldMb) != 0;
            pos.planeSet = fieldMb ? 1 + (addr & 1) : 0;
            pos.mbRow = fieldMb ? row : 2 * row + (addr & 1);
        } else {
            while (addr - row * width >= width)
                ++row;
            pos.column = addr - row * width;
            pos.planeSet = fixedSet;
            pos.mbRow = row;
        }
        pos.weightSet = Mbaff ? pos.planeSet : 0;
        const H2BackPlaneSet& planes = buffers->planeSets[pos.planeSet];
        assert(planes.crStride == planes.chromaStride);
        pos.planes = &planes;
        // Offsets in signed 32-bit arithmetic, as the plane layout defines them.
        const int32_t lumaOffset = int32_t(
            16u * (uint32_t(pos.mbRow) * uint32_t(planes.lumaStride) + uint32_t(pos.column)));
        const int32_t chromaOffset = int32_t(
            8u * (uint32_t(pos.mbRow) * uint32_t(planes.chromaStride) + uint32_t(pos.column)));
        pos.luma = planes.lumaBase + lumaOffset;
        pos.cb = planes.cbBase + chromaOffset;
        pos.cr = planes.crBase + chromaOffset;

        const bool interMb = Step::kInter && (record->flags & kH2BackMbIntra) == 0;
        if (interMb)
            H2BackCheckMotionEnds(motionRing, record, motion);

        step(params, record, motion, pos);

        if (interMb) {
            const uint8_t* end =
                record->mcLumaEnd > record->mcChromaEnd ? record->mcLumaEnd : record->mcChromaEnd;
            int32_t next = motionReadIndex + int32_t((end - reinterpret_cast<const uint8_t*>(motion)) / 32);
            if (next >= motionWrap.load(std::memory_order_acquire)) {
                motionWrap.store(motionRing.capacity, std::memory_order_release);
                next = 0;
            }
            motionRead.store(next, std::memory_order_release);
        }

        int32_t next = read + ((record->flags & kH2BackMbResidual) ? kH2RecordLongSlots : kH2RecordShortSlots);
        if (next >= mbWrap.load(std::memory_order_acquire)) {
            mbWrap.store(mbRing.capacity, std::memory_order_release);
            next = 0;
        }
        mbRead.store(next, std::memory_order_release);

        addr = params->nextMbAddr[addr];
        if (addr >= params->endMbAddr)
            return addr;
    }
}
