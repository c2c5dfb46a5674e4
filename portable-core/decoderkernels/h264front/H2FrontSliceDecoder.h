#pragma once

#include "portable-core/decoderkernels/h264common/H2KernelContext.h"
#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "portable-core/decoderkernels/h264common/H2SliceReader.h"
#include "portable-core/decoderkernels/h264front/H2FrontRing.h"

#include <cstdint>
#include <cstring>

// One call of a front-end kernel: the macroblock loop with its room test,
// row tracking, end tests and ring advance, around the macroblock layer of
// one kernel configuration. Kinds whose macroblock layer is not built answer
// ~mbAddr without reading anything.
template <class Config>
class H2FrontSliceDecoder {
public:
    using Reader = H2SliceReader<Config>;

    static constexpr bool kBuilt = !Config::kCabac && Config::kSliceKind == 0;

    static int32_t Decode(H2KernelContext* context)
    {
        if constexpr (!kBuilt) {
            return ~context->mbAddr;
        } else {
            H2BitReader& record = *context->bitReader;
            Reader bits(record.mData, record.mBitPos, record.mBitLimit);
            const int32_t result = Run(*context, bits);
            record.mBitPos = bits.mPos;
            return result;
        }
    }

private:
    static int32_t Run(H2KernelContext& c, Reader& bits)
    {
        H2MacroblockQueue& queue = *c.queue;
        H2SlotRing& ring = queue.mbRing;
        const int32_t width = c.picWidthInMbs;
        int32_t row = 0, rowStart = 0;
        int32_t addr = c.mbAddr;
        if (width <= 0 || addr < 0)
            return ~addr;
        for (;;) {
            if (!H2FrontRing::HasRoom(ring)) {
                c.queueFull = 1;
                return addr;
            }
            auto* mb = reinterpret_cast<H2MacroblockRecord*>(H2FrontRing::Record(ring));
            mb->chromaMode = 0;

            // Column by a row counter that only moves forward: addresses
            // increase along the slice group's map.
            const int32_t pair = Config::kMbaff ? addr >> 1 : addr;
            while (pair - rowStart >= width) {
                ++row;
                rowStart += width;
            }
            const int32_t column = pair - rowStart;
            if (column + 1 < c.lastMbColumn)
                ResetLeft(c);
            c.lastMbColumn = column + 1;

            if (!bits.MoreRbspData())
                return addr;
            // A macroblock that starts at or past the end reads beyond the slice.
            if (bits.mPos >= bits.mLimit)
                return ~addr;
            mb->flags = 0;
            if (!DecodeMacroblock(c, bits, *mb, addr, row, column))
                return ~addr;
            c.picture->mbCount += 1;
            H2FrontRing::Advance(ring, H2MacroblockRecord::SlotsFor(mb->flags));

            const int32_t next = queue.nextMbAddr[addr];
            if (next >= c.endMbAddr)
                return next;
            addr = next;
        }
    }

    // A new row: the left neighbours are not available.
    static void ResetLeft(H2KernelContext& c)
    {
        for (uint16_t& summary : c.neighbourSummaries)
            summary = kH2SummaryUnavailable;
        H2MbWork& left = *c.leftCache;
        std::memset(left.mLeftCoeffCounts, Config::kCabac ? kH2CodedBlockMarksNotAvailable : kH2EntryNotAvailable,
                    sizeof(left.mLeftCoeffCounts));
        std::memset(left.mLeftIntraModes, kH2EntryNotAvailable, sizeof(left.mLeftIntraModes));
        if constexpr (Config::kCabac && Config::kSliceKind != 0)
            std::memset(left.mLeftAbsMvd, 0, sizeof(left.mLeftAbsMvd));
    }

    // The macroblock layer of this configuration; until it is built every
    // macroblock reads as damaged.
    static bool DecodeMacroblock(H2KernelContext&, Reader&, H2MacroblockRecord&, int32_t, int32_t, int32_t)
    {
        return false;
    }
};
