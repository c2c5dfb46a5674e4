#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacEngine.h"
#include "portable-core/decoderkernels/h264common/H2CabacIntraElements.h"
#include "portable-core/decoderkernels/h264common/H2CabacMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2CabacResidual.h"
#include "portable-core/decoderkernels/h264common/H2CavlcMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2CavlcResidual.h"
#include "portable-core/decoderkernels/h264common/H2KernelContext.h"
#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "portable-core/decoderkernels/h264common/H2MbRecords.h"
#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "portable-core/decoderkernels/h264common/H2Reconstruction.h"
#include "portable-core/decoderkernels/h264common/H2SliceTables.h"
#include "portable-core/decoderkernels/h264common/H2SliceReader.h"
#include "portable-core/decoderkernels/h264front/H2CabacFrontForm.h"
#include "portable-core/decoderkernels/h264front/H2FrontRing.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// One call of a front-end kernel: the macroblock loop with its room test,
// row tracking, end tests and ring advance, around the macroblock layer of
// one kernel configuration. Kinds whose macroblock layer is not built answer
// ~mbAddr without reading anything.
template <class Config>
class H2FrontSliceDecoder {
public:
    using Reader = H2SliceReader<Config>;
    using MbLayer = H2CavlcMbLayer<Config>;
    using Residual = H2CavlcResidual<Config>;
    using Records = H2MbRecords<Config>;
    using Recon = H2Reconstruction<Config>;
    using Engine = H2CabacEngine<H2CabacFrontForm>;
    using CabacLayer = H2CabacMbLayer<Config, Engine>;
    using CabacElements = H2CabacIntraElements<Engine>;
    using CabacResidual = H2CabacResidual<Engine>;
    // The entropy decoder the macroblock loop reads from.
    using Input = std::conditional_t<Config::kCabac, Engine, Reader>;

    static constexpr bool kBuilt = Config::kSliceKind == 0;

    static int32_t Decode(H2KernelContext* context)
    {
        if constexpr (!kBuilt) {
            return ~context->mbAddr;
        } else if constexpr (Config::kCabac) {
            // The engine lives here for the call; only a stop for room saves it.
            H2BitReader& record = *context->bitReader;
            Engine engine(*context);
            int32_t result = ~context->mbAddr;
            if (context->cabacResume != 0) {
                engine.Resume(record.mData, record.mBitPos, record.mBitLimit, context->cabacWindow,
                              context->cabacRange, int32_t(context->cabacShift));
                context->cabacResume = 0;
                result = Run(*context, engine);
            } else if (engine.Start(record.mData, record.mBitPos, record.mBitLimit)) {
                result = Run(*context, engine);
            }
            // The next byte to fetch, never past the data end; after a stop
            // for room the fetch pointer itself, past the end when the bins
            // ran there, so that the resumed call meets the data-end test
            // where one uninterrupted call would.
            record.mBitPos = context->cabacResume != 0 ? int32_t(engine.FetchBitPos()) : engine.Position();
            return result;
        } else {
            H2BitReader& record = *context->bitReader;
            Reader bits(record.mData, record.mBitPos, record.mBitLimit);
            const int32_t result = Run(*context, bits);
            record.mBitPos = bits.mPos;
            return result;
        }
    }

private:
    static int32_t Run(H2KernelContext& c, Input& bits)
    {
        H2MacroblockQueue& queue = *c.queue;
        H2SlotRing& ring = queue.mbRing;
        const int32_t width = c.picWidthInMbs;
        const int32_t rows = Config::kMbaff ? c.picHeightInMbs / 2 : c.picHeightInMbs;
        int32_t row = 0, rowStart = 0;
        int32_t addr = c.mbAddr;
        uint32_t field = uint32_t(c.pairFieldFlag & 1);  // MBAFF: F of the current pair
        if (width <= 0 || addr < 0)
            return ~addr;
        for (;;) {
            if (!H2FrontRing::HasRoom(ring)) {
                // The field flag of the pair decoded last goes with the stop.
                if constexpr (Config::kMbaff)
                    c.pairFieldFlag = int32_t(field);
                if constexpr (Config::kCabac) {
                    c.cabacWindow = bits.mWindow;
                    c.cabacRange = bits.mRange;
                    c.cabacShift = uint32_t(bits.mShift);
                    c.cabacResume = 1;
                }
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
            if (row >= rows)
                return ~addr;
            if (column + 1 < c.lastMbColumn)
                ResetLeft(c);
            c.lastMbColumn = column + 1;

            if constexpr (!Config::kCabac) {
                if (!bits.MoreRbspData())
                    return addr;
                // A macroblock that starts at or past the end reads beyond the slice.
                if (bits.mPos >= bits.mLimit)
                    return ~addr;
            }
            mb->flags = 0;
            if (!DecodeMacroblock(c, bits, *mb, addr, row, column, field))
                return ~addr;
            c.picture->mbCount += 1;
            H2FrontRing::Advance(ring, H2MacroblockRecord::SlotsFor(mb->flags));

            const int32_t next = queue.nextMbAddr[addr];
            if constexpr (Config::kCabac) {
                // end_of_slice_flag; MBAFF frames code it after bottom macroblocks only.
                if (!Config::kMbaff || (addr & 1)) {
                    if (bits.DecodeTerminate())
                        return next;
                    if (bits.PastData())
                        return ~next;
                }
            }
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

    // Where one macroblock reads and writes its neighbour entries and its
    // outputs.
    struct Place {
        int32_t column;
        int32_t planeRow;  // in the plane set's rows
        int32_t infoRow;   // of its mbInfo entry
        int planeSet;
        uint32_t bottom;
        uint8_t* topModes;  // 4 bytes, [4] the next column's first
        uint8_t* leftModes;
        typename Residual::Counts counts;
        typename CabacLayer::Neighbours neighbours;  // CABAC kernels
    };

    // The neighbour entries and outputs of the macroblock at addr; MBAFF
    // top macroblocks read mb_field_decoding_flag and convert the left cache
    // here.
    static void Locate(H2KernelContext& c, Input& bits, int32_t addr, int32_t row, int32_t column, uint32_t& field,
                       Place& at)
    {
        H2MbWork& left = *c.leftCache;
        const int32_t x1 = column + 1;
        at.column = column;
        if constexpr (!Config::kMbaff) {
            (void)bits;
            (void)addr;
            c.topLeftUnavailable = uint8_t((c.neighbourSummaries[0] & kH2SummaryNotAvailable) << 4);
            at.planeRow = row;
            at.infoRow = row;
            at.planeSet = int((c.sliceFlags >> 5) & 1) + int((c.sliceFlags >> 6) & 1);
            at.bottom = 0;
            at.topModes = c.topIntraModes + 4 * x1;
            at.leftModes = left.mLeftIntraModes;
            at.counts = Residual::MakeCounts(c.topCoeffCounts + 8 * column, left.mLeftCoeffCounts, 0, true);
            at.neighbours.a = c.neighbourSummaries[2];
            at.neighbours.b = c.topMbSummary[x1];
            field = 0;
        } else {
            const int32_t stride = c.mbInfoStride;
            const uint32_t bottom = uint32_t(addr & 1);
            if (bottom == 0) {
                if constexpr (Config::kCabac)
                    field = CabacElements::FieldFlag(bits, c.neighbourSummaries[2], c.topMbSummary[x1 + stride]);
                else
                    field = bits.Bit();
                Records::ConvertLeftContext(left, field, c.neighbourSummaries[2] & kH2SummaryField, Config::kCabac);
            } else {
                field = c.topMbSummary[x1] & kH2SummaryField;
            }
            const uint16_t d = bottom && !field ? c.neighbourSummaries[2] : c.neighbourSummaries[1];
            c.topLeftUnavailable = uint8_t((d & kH2SummaryNotAvailable) << 4);
            const bool abovePairField = (c.topMbSummary[x1 + stride] & kH2SummaryField) != 0;
            at.planeSet = int(field + (field & bottom));
            at.planeRow = field ? row : 2 * row + int32_t(bottom);
            at.infoRow = 2 * row + int32_t(bottom);
            at.bottom = bottom;
            // A top field macroblock uses row 0 of the top arrays, every other
            // macroblock row 1.
            const bool firstRow = field && bottom == 0;
            at.topModes = c.topIntraModes + 4 * (x1 + (firstRow ? 0 : stride));
            uint8_t* topCounts = c.topCoeffCounts + 8 * column;
            if (firstRow && !abovePairField)
                std::memcpy(topCounts, topCounts + 8 * c.picWidthInMbs, 8);
            at.counts = Residual::MakeCounts(firstRow ? topCounts : topCounts + 8 * c.picWidthInMbs,
                                             left.mLeftCoeffCounts, int(bottom), false);
            at.leftModes = left.mLeftIntraModes + 4 * bottom;
            if constexpr (Config::kCabac)
                at.neighbours = CabacLayer::MbaffNeighbours(c.neighbourSummaries[2], c.neighbourSummaries[3],
                                                            c.topMbSummary, x1, stride, bottom, field,
                                                            abovePairField);
        }
    }

    // The intra macroblock layer: mb_type to the residual samples, then the
    // planes, the info entry, the summaries and the mode entries. False on
    // damaged data (nothing handed on).
    static bool DecodeMacroblock(H2KernelContext& c, Input& bits, H2MacroblockRecord& record, int32_t addr,
                                 int32_t row, int32_t column, uint32_t& field)
    {
        const H2DecodeTables& tables = *c.tables;
        Place at;
        Locate(c, bits, addr, row, column, field, at);
        const H2PlaneSet& planes = c.picture->planeSets[at.planeSet];
        typename MbLayer::Macroblock mb;
        const bool bottomFrame = at.bottom != 0 && field == 0;
        if constexpr (Config::kCabac) {
            c.qpDeltaZeroBits = uint8_t((c.qpDeltaZeroBits >> 1) | 2);
            if (!CabacLayer::ParseIntra(bits, tables, c.sliceFlags, c.topLeftUnavailable, at.topModes, at.leftModes,
                                        at.neighbours, mb, bottomFrame))
                return false;
        } else if (!MbLayer::ParseIntra(bits, tables, c.sliceFlags, c.topLeftUnavailable, at.topModes, at.leftModes,
                                        mb, bottomFrame)) {
            return false;
        }
        mb.word |= field << 25;
        mb.info |= field;

        // Intra kernels have no motion-compensation records.
        record.mcCoverage = 0;
        record.mcList1Luma = record.mcList1Chroma = record.mcLumaEnd = record.mcChromaEnd = nullptr;
        std::memcpy(record.intraModes, mb.blockBytes, sizeof(record.intraModes));
        uint32_t codedMask = 0;
        uint32_t qpField = 0;
        const typename CabacResidual::Marks marks{at.counts.top, at.counts.leftLuma, at.counts.leftCb,
                                                  at.counts.leftCr};
        if (mb.pcm) {
            // The samples travel as the residual of an Intra16x16 DC
            // macroblock without neighbours: 128 + (sample - 128).
            const uint8_t* samples;
            if constexpr (Config::kCabac) {
                samples = CabacLayer::PcmSamples(*c.bitReader, bits);
                if (samples == nullptr)
                    return false;
            } else {
                samples = bits.mData + (bits.mPos >> 3);
                bits.Skip(3072);
            }
            mb.word |= kH2MbResidual;
            StorePcmSamples(samples, record.residual);
            record.chromaMode = 0x30;
            if constexpr (Config::kCabac) {
                // The engine starts afresh behind the samples.
                if (!bits.Restart(samples + 384))
                    return false;
                CabacResidual::SetMarks(marks, kH2CodedBlockMarksPcm);
            } else {
                Residual::SetCounts(at.counts, 16);
            }
        } else {
            record.chromaMode = mb.mbByte;
            if ((mb.pattern & 0x7F) != 0) {
                Recon::ClearResidual(record.residual);
                mb.word |= kH2MbResidual;
                bool ok;
                if constexpr (Config::kCabac) {
                    ok = CabacElements::QpDelta(bits, c.qpDeltaZeroBits, c.qpY) &&
                         CabacResidual::ParseMacroblock(bits, tables, mb.pattern, planes.fieldFlag,
                                                        planes.fieldFlag != 0, true, record.residual, marks,
                                                        codedMask);
                } else {
                    int32_t delta;
                    ok = bits.Se(delta) && Recon::ApplyQpDelta(c.qpY, delta) &&
                         Residual::ParseMacroblock(bits, tables, mb.pattern, planes.fieldFlag, c.sliceFlags,
                                                   record.residual, at.counts, codedMask) &&
                         bits.mPos <= bits.mLimit;
                }
                if (!ok)
                    return false;
                Recon::ReconstructResidual(record.residual, mb.pattern, true, c.qpY, c.chromaQpIndexOffset,
                                           c.secondChromaQpIndexOffset, tables,
                                           *static_cast<const H2SliceTables*>(c.dequantTables), *c.leftCache);
            } else if constexpr (Config::kCabac) {
                CabacResidual::SetMarks(marks, 0);
            } else {
                Residual::SetCounts(at.counts, 0);
            }
            qpField = uint32_t(c.qpY);
        }
        if constexpr (!Config::kCabac) {
            if (bits.mPos > bits.mLimit)
                return false;
        }
        record.flags = mb.word;
        record.cbpSummary = uint8_t(mb.pattern);

        WriteIntraPlanes(planes, at.column, at.planeRow, int16_t((c.sliceTag & 15) | (field << 5)));
        Records::UpdateIntraModeEntries(mb.word, c.sliceFlags, at.topModes, at.leftModes);
        H2MbInfo& info = c.picture->mbInfo[ptrdiff_t(at.infoRow + 1) * c.mbInfoStride + at.column + 1];
        info.mCodedBlocks = uint16_t(codedMask >> 1);
        info.mQpAndFlags = uint8_t(qpField | ((mb.info & 3u) << 6));
        info.mSliceTag = uint8_t(c.sliceTag);
        StoreSummaries(c, at, uint16_t((mb.pattern << 8) | mb.info));
        return true;
    }

    // The left and upper-left summaries and the column's top entry after a
    // macroblock.
    static void StoreSummaries(H2KernelContext& c, const Place& at, uint16_t summary)
    {
        const int32_t x1 = at.column + 1;
        if constexpr (!Config::kMbaff) {
            c.neighbourSummaries[0] = c.topMbSummary[x1];
            c.neighbourSummaries[2] = summary;
            c.topMbSummary[x1] = summary;
        } else {
            uint16_t& own = c.topMbSummary[x1 + int32_t(at.bottom) * c.mbInfoStride];
            c.neighbourSummaries[at.bottom] = own;
            own = summary;
            if (at.bottom) {
                c.neighbourSummaries[2] = c.topMbSummary[x1];
                c.neighbourSummaries[3] = summary;
                // A top field macroblock below this frame pair reads the
                // bottom macroblock's modes from row 0.
                if (!(summary & kH2SummaryField))
                    std::memcpy(c.topIntraModes + 4 * x1, at.topModes, 4);
            }
        }
    }

    // The 384 I_PCM bytes (16 luma rows of 16, then 8 Cb and 8 Cr rows of 8)
    // as residual samples around 128 in the record's order.
    static void StorePcmSamples(const uint8_t* samples, H2MbResidual& residual)
    {
        int16_t* luma = residual.mCoefficients.mValues;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                luma[64 * (2 * (y >> 3) + (x >> 3)) + 8 * (y & 7) + (x & 7)] = int16_t(samples[16 * y + x] - 128);
        int16_t* chroma = luma + 256;
        for (int i = 0; i < 128; ++i)
            chroma[i] = int16_t(samples[256 + i] - 128);
        std::memset(residual.mDc.mValues, 0, sizeof(residual.mDc.mValues));
    }

    // An intra macroblock's entries: the tag alone in both lists' reference
    // entries, zero vectors.
    static void WriteIntraPlanes(const H2PlaneSet& planes, int32_t column, int32_t row, int16_t tag)
    {
        const ptrdiff_t w = planes.planeWidth;
        for (int16_t* refs : {planes.refIdxL0, planes.refIdxL1}) {
            int16_t* entry = refs + (2 * (row + 1)) * 2 * w + 2 * (column + 1);
            entry[0] = entry[1] = tag;
            entry[2 * w] = entry[2 * w + 1] = tag;
        }
        for (int32_t* mvs : {planes.mvL0, planes.mvL1}) {
            int32_t* entry = mvs + (4 * (row + 1)) * 4 * w + 4 * (column + 1);
            for (int y = 0; y < 4; ++y)
                std::memset(entry + y * 4 * w, 0, 4 * sizeof(int32_t));
        }
    }
};
