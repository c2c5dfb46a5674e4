#pragma once

#include "portable-core/decoderkernels/h264common/H2MbInfo.h"
#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"

#include <cstdint>
#include <cstring>

// What a macroblock leaves for its neighbours and later stages: the left
// context at row starts, the mode entries of macroblocks without their own
// modes, and H2MbInfo with the summaries at its end (frame-or-field kernels).
template <class Config>
class H2MbRecords {
public:
    // A row start: left and above-left not available.
    static void H2ResetLeftContext(H2SliceContext& context, H2MbWork& work)
    {
        context.mLeftSummary[0] = context.mLeftSummary[1] = kH2SummaryUnavailable;
        context.mTopLeftSummary[0] = context.mTopLeftSummary[1] = kH2SummaryUnavailable;
        std::memset(work.mLeftCoeffCounts, Config::kCabac ? kH2CodedBlockMarksNotAvailable : kH2EntryNotAvailable,
                    sizeof(work.mLeftCoeffCounts));
        std::memset(work.mLeftIntraModes, kH2EntryNotAvailable, sizeof(work.mLeftIntraModes));
        if constexpr (Config::kCabac && Config::kSliceKind != 0)
            std::memset(work.mLeftAbsMvd, 0, sizeof(work.mLeftAbsMvd));
    }

    // The field flag of a pair that does not code one: the left pair's when
    // it is available, else the above pair's, else frame.
    static uint32_t InferFieldFlag(uint16_t leftTop, uint16_t aboveTop)
    {
        if (!(leftTop & kH2SummaryNotAvailable))
            return leftTop & kH2SummaryField;
        if (!(aboveTop & kH2SummaryNotAvailable))
            return aboveTop & kH2SummaryField;
        return 0;
    }

    // The left pair's entries rearranged for a pair of the other field mode,
    // the absolute mvd rows with the luma rows. Under CABAC a bottom frame macroblock's coded-block DC marks are those
    // of the left top field macroblock.
    static void ConvertLeftContext(H2MbWork& work, uint32_t field, uint32_t leftField, bool cabac = false)
    {
        if ((field != 0) == (leftField != 0))
            return;
        uint8_t* modes = work.mLeftIntraModes;
        uint8_t* counts = work.mLeftCoeffCounts;
        uint8_t m[8], n[16];
        std::memcpy(m, modes, 8);
        std::memcpy(n, counts, 16);
        static constexpr int kToField[8] = {0, 2, 4, 6, 0, 2, 4, 6};
        static constexpr int kToFrame[8] = {0, 0, 1, 1, 2, 2, 3, 3};
        const int* luma = field ? kToField : kToFrame;
        for (int i = 0; i < 8; ++i) {
            modes[i] = m[luma[i]];
            counts[i] = n[luma[i]];
        }
        for (int base : {8, 12}) {
            const int from[4] = {field ? base : base, field ? base + 2 : base, field ? base : base + 1,
                                 field ? base + 2 : base + 1};
            for (int i = 0; i < 4; ++i)
                counts[base + i] = n[from[i]];
        }
        if (cabac) {
            uint8_t mvd[8][4];
            std::memcpy(mvd, work.mLeftAbsMvd, sizeof(mvd));
            for (int i = 0; i < 8; ++i)
                std::memcpy(work.mLeftAbsMvd[i], mvd[luma[i]], 4);
        }
        if (cabac && !field)
            for (int i : {0, 8, 12}) {
                const int at = i == 0 ? 4 : i + 2;
                counts[at] = uint8_t((counts[at] & 0xF0) | (n[i] & 0x0F));
            }
    }

    // Macroblocks without their own prediction modes: mode 2 when intra, or
    // for every macroblock when mFlags bit 1 is set; I_NxN ones wrote theirs.
    static void H2UpdateIntraModeEntries(uint32_t word, uint32_t flags, uint8_t* top, uint8_t* left)
    {
        if (word & kH2MbIntraNxN)
            return;
        if ((word & kH2MbIntra) || (flags & kH2FlagInterModeDc)) {
            std::memset(top, 2, 4);
            std::memset(left, 2, 4);
        }
    }

    // H2MbInfo, the summaries and the count at the end of a macroblock.
    static void H2StoreMbRecords(H2SliceContext& context, H2MbInfo& info, uint16_t codedBlocks, uint32_t qpAndFlags,
                                 uint16_t summary, uint16_t* topSummary)
    {
        info.mSliceTag = uint8_t(context.mSliceTag);
        info.mCodedBlocks = codedBlocks;
        info.mQpAndFlags = uint8_t(qpAndFlags);
        context.mTopLeftSummary[0] = *topSummary;
        context.mLeftSummary[0] = summary;
        *topSummary = summary;
        context.mPicture->mMbCount += 1;
    }

    // The same in MBAFF kernels: each column keeps the last pair (top at x1,
    // bottom at x1 + mMbStride); after a pair the left words hold the pair
    // and the above-left words the pair above it.
    static void StoreMbaffRecords(H2SliceContext& context, H2MbInfo& info, uint16_t codedBlocks,
                                  uint32_t qpAndFlags, uint16_t summary, int32_t x1, int32_t bottom)
    {
        info.mSliceTag = uint8_t(context.mSliceTag);
        info.mCodedBlocks = codedBlocks;
        info.mQpAndFlags = uint8_t(qpAndFlags);
        uint16_t& own = context.mTopSummaries[x1 + bottom * context.mMbStride];
        context.mTopLeftSummary[bottom] = own;
        if (bottom) {
            context.mLeftSummary[0] = context.mTopSummaries[x1];
            context.mLeftSummary[1] = summary;
        }
        own = summary;
        context.mPicture->mMbCount += 1;
    }
};
