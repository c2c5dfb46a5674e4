#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacEngine.h"
#include "portable-core/decoderkernels/h264common/H2CabacInterLayer.h"
#include "portable-core/decoderkernels/h264common/H2CabacIntraElements.h"
#include "portable-core/decoderkernels/h264common/H2CabacMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2CabacResidual.h"
#include "portable-core/decoderkernels/h264common/H2CavlcMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2CavlcResidual.h"
#include "portable-core/decoderkernels/h264common/H2DirectModeInfo.h"
#include "portable-core/decoderkernels/h264common/H2KernelContext.h"
#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "portable-core/decoderkernels/h264common/H2MbRecords.h"
#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "portable-core/decoderkernels/h264common/H2MotionPrediction.h"
#include "portable-core/decoderkernels/h264common/H2PredBlockBuilder.h"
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
// one kernel configuration. The two B kinds differ only in the direct step
// (spatial or temporal), chosen by the configuration.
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
    using CabacInter = H2CabacInterLayer<Config, Engine>;
    using CabacInterElements = H2CabacInterElements<Engine>;
    using Motion = H2MotionPrediction<Config>;
    using Builder = H2PredBlockBuilder<Config>;
    // The entropy decoder the macroblock loop reads from.
    using Input = std::conditional_t<Config::kCabac, Engine, Reader>;

    static constexpr bool kInter = Config::kSliceKind != 0;
    static constexpr bool kB = Config::kSliceKind >= 2;
    // mb_skip_flag's first ctxIdx; the mb_type table of the slice kind.
    static constexpr int kSkipBase = kB ? 24 : 11;
    static constexpr int kTypeKind = kB ? 2 : 1;

    static int32_t Decode(H2KernelContext* context)
    {
        if constexpr (Config::kCabac) {
            // The engine lives here for the call; a stop with queueFull set
            // saves it.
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
            // The next byte to fetch, never past the data end; after a save
            // the fetch pointer itself, past the end when the bins ran there:
            // clamped, the resumed call would miss the data-end test that one
            // uninterrupted call meets.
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
    // What a stop for room carries to the next call: the rest of an
    // mb_skip_run (CAVLC P and B), the bottom macroblock's skip and field
    // flags decoded ahead (MBAFF CABAC P and B: -1 none, 0 or 1 coded with
    // that field flag, 2 or 3 skipped with field flag - 2), and the field
    // flag of the latest pair (MBAFF).
    struct Carried {
        typename MbLayer::SkipRun skipRun;
        int32_t pairState;
        uint32_t field;
    };

    static int32_t Run(H2KernelContext& c, Input& bits)
    {
        // pendingSkipRun holds the carried run or pair state only between a
        // stop with queueFull set and the next call.
        int32_t pendingIn = -1;
        if constexpr (kInter && (!Config::kCabac || Config::kMbaff)) {
            pendingIn = c.pendingSkipRun;
            c.pendingSkipRun = -1;
        }
        Carried carried{typename MbLayer::SkipRun(Config::kCabac ? -1 : pendingIn),
                        Config::kCabac ? pendingIn : -1, uint32_t(c.pairFieldFlag & 1)};
        const int32_t result = Loop(c, bits, carried);
        // A stop for room sets queueFull; a normal stop while the host left it
        // set saves the same way.
        if (result >= 0 && c.queueFull != 0) {
            if constexpr (kInter && !Config::kCabac)
                c.pendingSkipRun = carried.skipRun.Pending();
            if constexpr (kInter && Config::kCabac && Config::kMbaff)
                c.pendingSkipRun = carried.pairState;
            if constexpr (Config::kMbaff)
                c.pairFieldFlag = int32_t(carried.field);
            if constexpr (Config::kCabac) {
                c.cabacWindow = bits.mWindow;
                c.cabacRange = bits.mRange;
                c.cabacShift = uint32_t(bits.mShift);
                c.cabacResume = 1;
            }
        }
        return result;
    }

    static int32_t Loop(H2KernelContext& c, Input& bits, Carried& carried)
    {
        H2MacroblockQueue& queue = *c.queue;
        H2SlotRing& ring = queue.mbRing;
        const int32_t width = c.picWidthInMbs;
        const int32_t rows = Config::kMbaff ? c.picHeightInMbs / 2 : c.picHeightInMbs;
        int32_t row = 0, rowStart = 0;
        int32_t addr = c.mbAddr;
        uint32_t& field = carried.field;  // MBAFF: F of the current pair
        int32_t& pending = carried.pairState;
        typename MbLayer::SkipRun& skipRun = carried.skipRun;
        // A width of 0 or a negative address would place the macroblock
        // outside every array: damaged input, refused.
        if (width <= 0 || addr < 0)
            return ~addr;
        for (;;) {
            const bool mbRoom = H2FrontRing::HasRoom(ring);
            if (!mbRoom || (kInter && !H2FrontRing::HasRoom(queue.mcRing))) {
                c.queueFull = mbRoom ? 2 : 1;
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
            // An address past the last row would write the planes and the
            // info array beyond the picture: refused as damaged.
            if (row >= rows)
                return ~addr;
            if (column + 1 < c.lastMbColumn)
                ResetLeft(c);
            c.lastMbColumn = column + 1;

            bool skipped = false;
            if constexpr (!Config::kCabac && kInter) {
                const auto step = skipRun.Next(bits, c.endMbAddr, addr);
                if (step == MbLayer::SkipRun::Step::End)
                    return addr;
                if (step == MbLayer::SkipRun::Step::Error)
                    return ~addr;
                skipped = step == MbLayer::SkipRun::Step::Skipped;
                if (!skipped && bits.mPos >= bits.mLimit)
                    return ~addr;
                if constexpr (Config::kMbaff) {
                    // A pair inside a skip run infers mb_field_decoding_flag;
                    // otherwise it precedes the pair's first coded macroblock.
                    if ((addr & 1) == 0) {
                        const int32_t x1 = column + 1;
                        if (skipRun.FieldFlagCoded() && bits.MoreRbspData())
                            field = bits.Bit();
                        else
                            field = Records::InferFieldFlag(c.neighbourSummaries[2], c.topMbSummary[x1]);
                    }
                }
            } else if constexpr (!Config::kCabac) {
                if (!bits.MoreRbspData())
                    return addr;
                // A macroblock that starts at or past the end reads beyond the slice.
                if (bits.mPos >= bits.mLimit)
                    return ~addr;
            }
            mb->flags = 0;
            bool decoded;
            if constexpr (kInter && Config::kCabac && Config::kMbaff) {
                if ((addr & 1) == 0)
                    field = CabacPairStart(c, bits, column + 1, skipped, pending);
            }
            if constexpr (kInter)
                decoded = DecodeInterMacroblock(c, bits, *mb, addr, row, column, field, skipped, pending);
            else
                decoded = DecodeMacroblock(c, bits, *mb, addr, row, column, field);
            if (!decoded)
                return ~addr;
            if constexpr (kInter && !Config::kCabac)
                skipRun.Advance();
            c.picture->mbCount += 1;
            H2FrontRing::Advance(ring, H2MacroblockRecord::SlotsFor(mb->flags));

            const int32_t next = queue.nextMbAddr[addr];
            if constexpr (Config::kCabac) {
                // end_of_slice_flag; MBAFF frames code it after bottom macroblocks only.
                if (!Config::kMbaff || (addr & 1)) {
                    if (bits.H2CabacDecodeTerminate())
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
                // P kernels decide the pair's flag with its skip outcome.
                if constexpr (kInter)
                    (void)bits;
                else if constexpr (Config::kCabac)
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
        Place at;
        Locate(c, bits, addr, row, column, field, at);
        return DecodeIntra(c, bits, record, at, field, -1);
    }

    // intraIndex: the info index of an intra macroblock of a P slice, whose
    // mb_type has been read; -1 reads an I slice's mb_type.
    static bool DecodeIntra(H2KernelContext& c, Input& bits, H2MacroblockRecord& record, const Place& at,
                            uint32_t field, int intraIndex)
    {
        const H2DecodeTables& tables = *c.tables;
        const H2PlaneSet& planes = c.picture->planeSets[at.planeSet];
        typename MbLayer::Macroblock mb;
        const bool bottomFrame = at.bottom != 0 && field == 0;
        if constexpr (Config::kCabac) {
            c.qpDeltaZeroBits = uint8_t((c.qpDeltaZeroBits >> 1) | 2);
            if (!CabacLayer::ParseIntra(bits, tables, c.sliceFlags, c.topLeftUnavailable, at.topModes, at.leftModes,
                                        at.neighbours, mb, bottomFrame,
                                        intraIndex >= 0 ? intraIndex - kH2InfoIndexIntra : -1))
                return false;
        } else if (intraIndex >= 0) {
            if (!MbLayer::ParseIntraType(bits, tables, intraIndex, c.sliceFlags, c.topLeftUnavailable, at.topModes,
                                         at.leftModes, mb, bottomFrame))
                return false;
        } else if (!MbLayer::ParseIntra(bits, tables, c.sliceFlags, c.topLeftUnavailable, at.topModes, at.leftModes,
                                        mb, bottomFrame)) {
            return false;
        }
        mb.word |= field << 25;
        mb.info |= field;

        // No motion-compensation records: in P slices all four pointers at
        // the macroblock's first motion slot.
        record.mcCoverage = 0;
        uint8_t* const firstSlot = kInter ? H2FrontRing::Record(c.queue->mcRing) : nullptr;
        record.mcList1Luma = record.mcList1Chroma = record.mcLumaEnd = record.mcChromaEnd = firstSlot;
        std::memcpy(record.intraModes, mb.blockBytes, sizeof(record.intraModes));
        H2CodedBlockMask codedMask = 0;
        // The info entry of an I_PCM macroblock keeps QP_Y 0, the value its
        // edges are deblocked with: the carried qpY would filter the exact
        // samples.
        uint32_t qpField = 0;
        const typename CabacResidual::H2CodedBlockMarks marks{at.counts.top, at.counts.leftLuma, at.counts.leftCb,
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
                Recon::H2ClearResidual(record.residual);
                mb.word |= kH2MbResidual;
                bool ok;
                if constexpr (Config::kCabac) {
                    ok = CabacElements::QpDelta(bits, c.qpDeltaZeroBits, c.qpY) &&
                         CabacResidual::ParseMacroblock(bits, tables, mb.pattern, planes.fieldFlag,
                                                        planes.fieldFlag != 0, true, record.residual, marks,
                                                        codedMask);
                } else {
                    int32_t delta;
                    ok = bits.Se(delta) && Recon::H2ApplyQpDelta(c.qpY, delta) &&
                         Residual::ParseMacroblock(bits, tables, mb.pattern, planes.fieldFlag, c.sliceFlags,
                                                   record.residual, at.counts, codedMask) &&
                         bits.mPos <= bits.mLimit;
                }
                if (!ok)
                    return false;
                Recon::H2ReconstructResidual(record.residual, mb.pattern, true, c.qpY, c.chromaQpIndexOffset,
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
        Records::H2UpdateIntraModeEntries(mb.word, c.sliceFlags, at.topModes, at.leftModes);
        H2MbInfo& info = c.picture->mbInfo[ptrdiff_t(at.infoRow + 1) * c.mbInfoStride + at.column + 1];
        info.mCodedBlocks = uint16_t(codedMask >> 1);
        info.mQpAndFlags = uint8_t(qpField | ((mb.info & 3u) << 6));
        info.mSliceTag = uint8_t(c.sliceTag);
        StoreSummaries(c, at, uint16_t((mb.pattern << 8) | mb.info));
        return true;
    }

    // The top macroblock of an MBAFF pair in CABAC P slices: its
    // mb_skip_flag under the inferred field mode, and when it is skipped the
    // bottom macroblock's at once; mb_field_decoding_flag where the pair
    // first codes a macroblock. The pair's field flag; pending keeps a bottom
    // outcome decoded ahead.
    static uint32_t CabacPairStart(H2KernelContext& c, Input& bits, int32_t x1, bool& skipped, int32_t& pending)
    {
        const int32_t stride = c.mbInfoStride;
        const bool aboveField = (c.topMbSummary[x1 + stride] & kH2SummaryField) != 0;
        const uint32_t inferred = Records::InferFieldFlag(c.neighbourSummaries[2], c.topMbSummary[x1]);
        const auto top = CabacLayer::MbaffNeighbours(c.neighbourSummaries[2], c.neighbourSummaries[3], c.topMbSummary,
                                                     x1, stride, 0, inferred, aboveField);
        skipped = CabacInterElements::SkipFlag(bits, kSkipBase, top.a, top.b) != 0;
        pending = -1;
        if (!skipped)
            return CabacElements::FieldFlag(bits, c.neighbourSummaries[2], c.topMbSummary[x1 + stride]);
        const auto under = CabacLayer::MbaffNeighbours(c.neighbourSummaries[2], c.neighbourSummaries[3],
                                                       c.topMbSummary, x1, stride, 1, inferred, aboveField);
        // A frame pair's bottom macroblock has the skipped top one above it.
        const uint16_t b = inferred ? under.b : uint16_t(kH2SummarySkipped);
        if (CabacInterElements::SkipFlag(bits, kSkipBase, under.a, b)) {
            pending = int32_t(2 + inferred);
            return inferred;
        }
        const uint32_t field = CabacElements::FieldFlag(bits, c.neighbourSummaries[2], c.topMbSummary[x1 + stride]);
        pending = int32_t(field);
        return field;
    }

    // A frame-or-field plane set seen as the motion layer's view.
    static H2StructureView MotionView(const H2PlaneSet& planes)
    {
        H2StructureView view{};
        view.mRefWords[0] = planes.refIdxL0;
        view.mRefWords[1] = planes.refIdxL1;
        view.mMvs[0] = reinterpret_cast<H2PackedMv*>(planes.mvL0);
        view.mMvs[1] = reinterpret_cast<H2PackedMv*>(planes.mvL1);
        view.mStrideY = planes.lumaPitch;
        view.mMotionWidth = planes.planeWidth;
        view.mColRowOffset = planes.colocatedOffset;
        view.mFieldView = planes.fieldFlag;
        return view;
    }

    // The direct-mode record of a structure as the motion layer reads it.
    static H2Colocated Colocated(const H2DirectModeInfo& info, const void* (&maps)[4])
    {
        H2Colocated col{};
        if (info.colocated != nullptr) {
            maps[0] = info.colocated->colRefIdxL0;
            maps[1] = info.colocated->colRefIdxL1;
            maps[2] = info.colocated->colMvL0;
            maps[3] = info.colocated->colMvL1;
            col.mColMaps = maps;
        }
        col.mColStructure = info.colStructure;
        col.mColRefKind = info.colZeroBlocked;
        for (int list = 0; list < 2; ++list) {
            col.mColToL0[list] = info.colMaps[list].colToList0Map;
            col.mColToL0Count[list] = info.colMaps[list].colToList0Count;
        }
        col.mDistScale = info.distScaleFactors;
        col.mColBottomPair = info.colBottomPair;
        return col;
    }

    // The direct quadrants of a B macroblock (B_Skip, B_Direct_16x16,
    // B_Direct_8x8 sub-macroblocks): the spatial or the temporal step writes
    // their reference entries and vectors; their merged blocks join mvBlockStarts
    // and the width and height codes. Returns the quadrants derived (none
    // without a co-located picture: they keep their not-used entries).
    static uint32_t DirectStep(H2KernelContext& c, uint32_t word, const typename MbLayer::Inter& inter,
                               const H2StructureView (&views)[3], const Place& at, const typename Motion::Place& mp,
                               const typename Motion::MbaffPlace& mbaff, uint32_t& mvBlockStarts,
                               uint8_t (&blockWidthCodes)[16], uint8_t (&blockHeightCodes)[16])
    {
        uint32_t quadrants = 0;
        if (word & kH2MbDirect)
            quadrants = 0xF;
        else if (word & kH2MbSubMbTypes)
            for (int q = 0; q < 4; ++q)
                if (inter.subWords[q] & kH2MbDirect)
                    quadrants |= 1u << q;
        if (quadrants == 0)
            return 0;
        const H2SliceTables& sliceTables = *static_cast<const H2SliceTables*>(c.dequantTables);
        const void* maps[4] = {};
        const H2Colocated col = Colocated(sliceTables.directInfo[at.planeSet], maps);
        const H2StructureView& view = views[at.planeSet];
        typename Motion::ColPlace cp;
        const bool located =
            Config::kMbaff ? Motion::ColAtMbaff(col, view, at.planeSet, c.mbInfoStride, at.column, at.planeRow, cp)
                           : Motion::ColAt(col, view, c.mbInfoStride, at.column, at.planeRow, cp);
        if (!located)
            return 0;
        const bool inference = (c.sliceFlags & kH2FlagDirect8x8Inference) != 0;
        typename Motion::Merge merge[4] = {};
        bool uses[2] = {true, true};
        if constexpr (Config::kSliceKind == 2) {
            const int16_t* ones = c.leftCache->mOnes;
            const typename Motion::Spatial spatial =
                Config::kMbaff ? Motion::SpatialDirect(mp, mbaff, cp, col, inference, quadrants, ones)
                               : Motion::SpatialDirect(mp, cp, col, inference, quadrants, ones);
            for (int q = 0; q < 4; ++q)
                merge[q] = spatial.merge[q];
            uses[0] = spatial.uses[0];
            uses[1] = spatial.uses[1];
        } else {
            // The host's multipliers of the co-located vectors: each lane is
            // (directVerticalMask AND m) OR directBaseMultiplier, m the
            // vertical factor of the two structures.
            const int32_t m = (2 << int(cp.colField)) >> int(view.mFieldView != 0);
            int16_t multiplier[8];
            for (int lane = 0; lane < 8; ++lane)
                multiplier[lane] = int16_t((c.tables->mTemporalYMask[lane] & m) | c.leftCache->mTemporalXFactor[lane]);
            // The temporal vectors are scaled in 32 bits: the 16-bit product
            // of (mvCol x 16) would wrap for co-located components outside
            // -2048..2047, which legal streams carry, and give wrong vectors.
            for (int q = 0; q < 4; ++q)
                if ((quadrants >> q) & 1)
                    merge[q] = Motion::TemporalQuadrant(mp, cp, col, view.mFieldView, inference, q, multiplier);
        }
        for (int q = 0; q < 4; ++q) {
            if (!((quadrants >> q) & 1))
                continue;
            for (int k = 0; k < 4; ++k) {
                blockWidthCodes[4 * q + k] = uint8_t(merge[q].widthCode);
                blockHeightCodes[4 * q + k] = uint8_t(merge[q].heightCode);
                if (!((merge[q].starts >> k) & 1))
                    continue;
                for (int list = 0; list < 2; ++list)
                    if (uses[list])
                        mvBlockStarts |= 1u << (31 - (16 * list + 4 * q + k));
            }
        }
        return quadrants;
    }

    // The width and height codes (0, 1, 2: 4, 8, 16 samples) of the
    // macroblock's partitions, by blkIdx.
    static void PartitionCodes(uint32_t word, const typename MbLayer::Inter& inter, uint8_t (&blockWidthCodes)[16],
                               uint8_t (&blockHeightCodes)[16])
    {
        for (int q = 0; q < 4; ++q) {
            uint8_t w, h;
            if (word & kH2MbSubMbTypes) {
                const uint32_t sub = inter.subWords[q];
                w = (sub & kH2MbFullWidth) ? 1 : 0;
                h = (sub & kH2MbFullHeight) ? 1 : 0;
            } else {
                w = (word & kH2MbFullWidth) ? 2 : 1;
                h = (word & kH2MbFullHeight) ? 2 : 1;
            }
            for (int k = 0; k < 4; ++k) {
                blockWidthCodes[4 * q + k] = w;
                blockHeightCodes[4 * q + k] = h;
            }
        }
    }

    // The coverage word of the record from the builder's piece mask (piece
    // m of list L at bit m + 12 L): piece m of list L at bit 31 - 2m - L.
    static uint32_t Coverage(uint32_t pieces)
    {
        uint32_t coverage = 0;
        for (int m = 0; m < 12; ++m) {
            coverage |= ((pieces >> m) & 1u) << (31 - 2 * m);
            coverage |= ((pieces >> (12 + m)) & 1u) << (30 - 2 * m);
        }
        return coverage;
    }

    // A macroblock of a P or B slice: skipped, inter or intra. Its vectors into
    // the planes, its motion-compensation records into mcRing (handed on
    // here), its residual into the record.
    static bool DecodeInterMacroblock(H2KernelContext& c, Input& bits, H2MacroblockRecord& record, int32_t addr,
                                      int32_t row, int32_t column, uint32_t& field, bool skipped, int32_t& pending)
    {
        const H2DecodeTables& tables = *c.tables;
        const H2SliceTables& sliceTables = *static_cast<const H2SliceTables*>(c.dequantTables);
        Place at;
        Locate(c, bits, addr, row, column, field, at);
        const uint32_t bottom = at.bottom;
        if constexpr (Config::kCabac && !Config::kMbaff) {
            skipped = CabacInterElements::SkipFlag(bits, kSkipBase, at.neighbours.a, at.neighbours.b) != 0;
        } else if constexpr (Config::kCabac) {
            if (bottom && pending >= 0) {
                skipped = (pending & 2) != 0;
                pending = -1;
            } else if (bottom) {
                skipped = CabacInterElements::SkipFlag(bits, kSkipBase, at.neighbours.a, at.neighbours.b) != 0;
            }
        }
        (void)pending;
        const H2PlaneSet& planes = c.picture->planeSets[at.planeSet];
        // The three plane sets as views, for the neighbours of MBAFF pairs.
        H2StructureView views[3];
        for (int k = 0; k < 3; ++k)
            if (Config::kMbaff || k == at.planeSet)
                views[k] = MotionView(c.picture->planeSets[k]);
        const H2StructureView& view = views[at.planeSet];
        // MBAFF words carry the writer's kind in bit 5.
        const H2RefWord kindBit = H2RefWord(field << 5);
        const H2RefWord tag = H2RefWord((c.sliceTag & 15) | kindBit);
        typename Motion::Place mp = Motion::At(view, at.column, at.planeRow, int32_t(c.sliceTag));
        mp.kind = kindBit;
        const typename Motion::MbaffPlace mbaff{views, at.planeSet, at.column, at.planeRow,
                                                int32_t(c.sliceTag & 15)};
        H2RefWord* const words[2] = {mp.words[0], mp.words[1]};
        typename MbLayer::Inter inter;
        typename CabacInter::AbsMvd abs;
        if constexpr (Config::kCabac) {
            uint8_t* top = c.topAbsMvd + 16 * at.column;
            if constexpr (Config::kMbaff) {
                // Frame and bottom macroblocks use the second row; a top field
                // macroblock under a frame pair takes that pair's bottom row.
                uint8_t* second = top + 16 * c.picWidthInMbs;
                if (field && !bottom) {
                    if (!(c.topMbSummary[at.column + 1 + c.mbInfoStride] & kH2SummaryField))
                        std::memcpy(top, second, 16);
                } else {
                    top = second;
                }
            }
            abs.top = top;
            // The macroblock's four rows of the 32-byte cache.
            abs.left = reinterpret_cast<uint8_t*>(c.leftCache->mLeftAbsMvd) + 16 * bottom;
            abs.field = field;
        }
        uint32_t word;
        if (skipped) {
            word = tables.mMbTypeInfo[kB ? kH2InfoIndexBSkip : kH2InfoIndexPSkip];
            MbLayer::SkipWords(!kB, tag, words, mp.wordRow);
            inter.direct = kB;
        } else {
            int k;
            if constexpr (Config::kCabac)
                k = CabacInter::ReadMbType(bits, tables, kTypeKind, at.neighbours.a & 0xFF, at.neighbours.b & 0xFF);
            else
                k = MbLayer::ReadInterMbType(bits, kTypeKind);
            if (k < 0)
                return false;
            if (k >= kH2InfoIndexIntra && k <= kH2InfoIndexIPcm) {
                if constexpr (Config::kCabac)
                    CabacInter::StoreAbsMvd(abs);
                return DecodeIntra(c, bits, record, at, field, k);
            }
            word = tables.mMbTypeInfo[k];
            bool parsed;
            if constexpr (Config::kCabac) {
                const typename CabacInter::Words at3{words, mp.wordRow, 2 * c.picture->planeSets[0].planeWidth, field,
                                                     bottom};
                parsed = CabacInter::ParseInter(bits, tables, kTypeKind, word, c.maxRefIdxL0, c.maxRefIdxL1, tag, at3, inter);
            } else {
                parsed = MbLayer::ParseInter(bits, tables, kTypeKind, word, field, c.maxRefIdxL0, c.maxRefIdxL1, tag, words,
                                             mp.wordRow, inter);
            }
            if (!parsed)
                return false;
        }
        if constexpr (Config::kCabac)
            c.qpDeltaZeroBits = uint8_t((c.qpDeltaZeroBits >> 1) | 2);
        Motion::Clear(mp);

        uint8_t blockWidthCodes[16], blockHeightCodes[16];
        PartitionCodes(word, inter, blockWidthCodes, blockHeightCodes);
        uint32_t mvBlockStarts = skipped && !kB ? 0x80000000u : inter.mvBlockStarts;
        if (skipped && !kB)
            blockWidthCodes[0] = blockHeightCodes[0] = 2;
        uint32_t directQuadrants = 0;
        if constexpr (kB)
            directQuadrants =
                DirectStep(c, word, inter, views, at, mp, mbaff, mvBlockStarts, blockWidthCodes, blockHeightCodes);
        // Placeholders keep the chroma of a one-list quadrant beside a
        // quadrant of the other list joinable (B only: P blocks use list 0).
        uint32_t placeholders = 0;
        bool eightBySixteen = false;
        if constexpr (kB) {
            eightBySixteen = !(word & (kH2MbSubMbTypes | kH2MbDirect)) && !(word & kH2MbFullWidth) &&
                             (word & kH2MbFullHeight);
            const uint32_t pairMask = (word & (kH2MbSubMbTypes | kH2MbDirect)) ? 0x80808080u
                                      : eightBySixteen                          ? 0x80008000u
                                                                                : 0u;
            placeholders = Builder::PlaceholderMask(mvBlockStarts, pairMask);
        }
        const int32_t parity = Config::kMbaff                         ? at.planeSet
                               : (c.sliceFlags & kH2FlagFieldPicture) ? ((c.sliceFlags & kH2FlagBottomField) ? 2 : 1)
                                                                      : 0;
        const H2PredGeometry geometry{sliceTables.mRefLists,
                                      planes.lumaPitch,
                                      planes.fieldFlag,
                                      16 * c.picWidthInMbs,
                                      (16 * c.picHeightInMbs) >> (Config::kMbaff ? field : 0),
                                      at.column,
                                      at.planeRow,
                                      parity,
                                      Config::kMbaff && field != 0};
        Builder builder;
        for (uint32_t visit = mvBlockStarts | placeholders; visit != 0;) {
            const int bit = 31 - __builtin_clz(visit);
            visit &= ~(1u << bit);
            const int list = (31 - bit) >> 4, blkIdx = (31 - bit) & 15;
            if ((placeholders >> bit) & 1) {
                builder.AddPlaceholder(list, eightBySixteen ? 2 : 1);
                continue;
            }
            const int q = blkIdx >> 2;
            const H2RefWord refWord = mp.words[list][(q >> 1) * mp.wordRow + (q & 1)];
            const int x = Motion::BlockX(blkIdx), y = Motion::BlockY(blkIdx);
            H2PackedMv mv;
            if ((directQuadrants >> q) & 1) {
                // Direct motion is in the plane already.
                builder.H2BuildPredBlocks(geometry, list, blkIdx, blockWidthCodes[blkIdx], blockHeightCodes[blkIdx],
                                          refWord, Motion::MvAt(mp, list, x, y));
                continue;
            }
            if (skipped) {
                mv = Config::kMbaff ? Motion::PSkip(mbaff) : Motion::PSkip(mp);
            } else {
                int32_t mvdX, mvdY;
                bool read;
                if constexpr (Config::kCabac)
                    read = CabacInter::ReadMvd(bits, abs, list, x, y, 1 << blockWidthCodes[blkIdx],
                                               1 << blockHeightCodes[blkIdx], mvdX, mvdY);
                else
                    read = MbLayer::ReadMvd(bits, mvdX, mvdY);
                if (!read)
                    return false;
                const int32_t refIdx = (refWord >> 6) - 1;
                const H2PackedMv predictor =
                    Config::kMbaff
                        ? Motion::Predict(mbaff, list, blkIdx, blockWidthCodes[blkIdx], blockHeightCodes[blkIdx],
                                          refIdx)
                        : Motion::Predict(mp, list, blkIdx, blockWidthCodes[blkIdx], blockHeightCodes[blkIdx], refIdx);
                mv = Motion::AddMvd(predictor, mvdX, mvdY);
            }
            Motion::Store(mp, list, blkIdx, blockWidthCodes[blkIdx], blockHeightCodes[blkIdx], mv);
            builder.H2BuildPredBlocks(geometry, list, blkIdx, blockWidthCodes[blkIdx], blockHeightCodes[blkIdx],
                                      refWord, mv);
        }
        builder.Finish(mvBlockStarts);
        if (builder.mMixedChroma)
            word |= kH2MbHalfRowList;

        // coded_block_pattern and the residual.
        uint32_t pattern = 0;
        H2CodedBlockMask codedMask = 0;
        if constexpr (Config::kCabac) {
            CabacInter::StoreAbsMvd(abs);
            if (!skipped)
                pattern = CabacInter::ReadPattern(bits, at.neighbours, c.sliceFlags, inter, inter.mvBlockStarts);
        } else if (!skipped && !MbLayer::ReadInterPattern(bits, tables, c.sliceFlags, inter, pattern)) {
            return false;
        }
        const bool hasResidual = (pattern & 0x3F) != 0;
        if (hasResidual) {
            Recon::H2ClearResidual(record.residual);
            word |= kH2MbResidual;
            bool ok;
            if constexpr (Config::kCabac) {
                const typename CabacResidual::H2CodedBlockMarks marks{at.counts.top, at.counts.leftLuma,
                                                                      at.counts.leftCb, at.counts.leftCr};
                ok = CabacElements::QpDelta(bits, c.qpDeltaZeroBits, c.qpY) &&
                     CabacResidual::ParseMacroblock(bits, tables, pattern, planes.fieldFlag, planes.fieldFlag != 0,
                                                    false, record.residual, marks, codedMask);
            } else {
                int32_t delta;
                ok = bits.Se(delta) && Recon::H2ApplyQpDelta(c.qpY, delta) &&
                     Residual::ParseMacroblock(bits, tables, pattern, planes.fieldFlag, c.sliceFlags, record.residual,
                                               at.counts, codedMask);
            }
            if (!ok)
                return false;
        } else if constexpr (Config::kCabac) {
            CabacResidual::SetMarks({at.counts.top, at.counts.leftLuma, at.counts.leftCb, at.counts.leftCr}, 0);
        } else {
            Residual::SetCounts(at.counts, 0);
        }
        if constexpr (!Config::kCabac) {
            if (bits.mPos > bits.mLimit)
                return false;
        }
        if (hasResidual)
            Recon::H2ReconstructResidual(record.residual, pattern, false, c.qpY, c.chromaQpIndexOffset,
                                         c.secondChromaQpIndexOffset, tables, sliceTables, *c.leftCache);

        // The motion records, consecutive from the first free slot (the ring
        // memory reaches past capacity for them), then handed on.
        H2SlotRing& mcRing = c.queue->mcRing;
        uint8_t* const first = H2FrontRing::Record(mcRing);
        const int used = builder.mLumaCursor > builder.mChromaCursor ? builder.mLumaCursor : builder.mChromaCursor;
        std::memcpy(first, builder.mRecords, size_t(used) * sizeof(H2PredBlock));
        // The half of a record that one walk leaves unwritten is cleared, so
        // the ring's contents depend on the stream alone.
        auto* written = reinterpret_cast<H2PredBlock*>(first);
        for (int i = builder.mLumaCursor; i < used; ++i) {
            written[i].mLumaSrc = nullptr;
            written[i].mLumaWord = 0;
        }
        for (int i = builder.mChromaCursor; i < used; ++i) {
            written[i].mCbSrc = written[i].mCrSrc = nullptr;
            written[i].mChromaWord = 0;
        }
        record.mcCoverage = Coverage(builder.mPieceMask);
        record.mcList1Luma = first + 32 * builder.mLumaEnd0;
        record.mcList1Chroma = first + 32 * builder.mChromaEnd0;
        record.mcLumaEnd = first + 32 * builder.mLumaCursor;
        record.mcChromaEnd = first + 32 * builder.mChromaCursor;
        H2FrontRing::Advance(mcRing, used);

        word |= field << 25;
        record.flags = word;
        record.cbpSummary = uint8_t(pattern);
        Records::H2UpdateIntraModeEntries(word, c.sliceFlags, at.topModes, at.leftModes);
        H2MbInfo& info = c.picture->mbInfo[ptrdiff_t(at.infoRow + 1) * c.mbInfoStride + at.column + 1];
        info.mCodedBlocks = uint16_t(codedMask >> 1);
        info.mQpAndFlags = uint8_t(uint32_t(c.qpY) | (field << 6));
        info.mSliceTag = uint8_t(c.sliceTag);
        const uint32_t summaryInfo =
            (((word >> kH2MbClassShift) & 3u) << 5) | (skipped ? kH2SummarySkipped : 0u) | field;
        StoreSummaries(c, at, uint16_t((pattern << 8) | summaryInfo));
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
