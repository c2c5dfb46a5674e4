/*
 * Decodes the macroblocks of one H.264 slice in address order and returns where it stopped. Decode
 * sets up the entropy decoder for the configuration (CABAC engine or CAVLC bit reader), and Run
 * loops: it locates the macroblock, reads its skip and field flags, fills a Place with the
 * neighbour entries and hands it to the intra or the inter routine. Both routines parse first,
 * then reconstruct, then store the records that later macroblocks take as context. The state that
 * links macroblocks (QP, left and top rows, previous column) lives in the H2SliceContext, so the
 * order of parsing, storing and advancing matters throughout.
 */
#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacEngine.h"
#include "portable-core/decoderkernels/h264common/H2CabacInterLayer.h"
#include "portable-core/decoderkernels/h264common/H2CabacIntraElements.h"
#include "portable-core/decoderkernels/h264common/H2CabacMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2CabacResidual.h"
#include "portable-core/decoderkernels/h264common/H2CabacSingleForm.h"
#include "portable-core/decoderkernels/h264common/H2CavlcMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2CavlcResidual.h"
#include "portable-core/decoderkernels/h264common/H2InterSamples.h"
#include "portable-core/decoderkernels/h264common/H2IntraPrediction.h"
#include "portable-core/decoderkernels/h264common/H2MbRecords.h"
#include "portable-core/decoderkernels/h264common/H2MbResidual.h"
#include "portable-core/decoderkernels/h264common/H2MotionPrediction.h"
#include "portable-core/decoderkernels/h264common/H2PredBlockBuilder.h"
#include "portable-core/decoderkernels/h264common/H2Reconstruction.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "portable-core/decoderkernels/h264common/H2SliceReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// One H.264 slice in a single pass: the macroblock loop over the layers, for
// one kernel configuration.
template <class Config>
class H2SliceDecoder {
public:
    using Reader = H2SliceReader<Config>;
    using MbLayer = H2CavlcMbLayer<Config>;
    using Residual = H2CavlcResidual<Config>;
    using Records = H2MbRecords<Config>;
    using Recon = H2Reconstruction<Config>;
    using Intra = H2IntraPrediction<Config>;
    using Ops = typename Config::Ops;
    using Engine = H2CabacEngine<H2CabacSingleForm>;
    using CabacLayer = H2CabacMbLayer<Config, Engine>;
    using CabacElements = H2CabacIntraElements<Engine>;
    using CabacResidual = H2CabacResidual<Engine>;
    using CabacInter = H2CabacInterLayer<Config, Engine>;
    using CabacInterElements = H2CabacInterElements<Engine>;
    // The entropy decoder the macroblock loop reads from.
    using Input = std::conditional_t<Config::kCabac, Engine, Reader>;

    using Motion = H2MotionPrediction<Config>;
    using Builder = H2PredBlockBuilder<Config>;
    using Samples = H2InterSamples<Config>;

    // Kind 0 builds the intra loop alone. DecodeInterMacroblock treats kind 1 as P, kind 2 as B
    // with spatial direct prediction and a higher kind as B with temporal direct prediction.
    static constexpr bool kInter = Config::kSliceKind != 0;
    // mb_skip_flag's first ctxIdx.
    static constexpr int kSkipBase = Config::kSliceKind == 1 ? 11 : 24;

    // Returns the address to go on from when the slice ends normally, or the complement of an
    // address on an error: a failure at macroblock 5 gives ~5 = -6, so for valid addresses the
    // sign tells the two apart. The read position goes back to the caller's bit reader in both
    // cases.
    static int32_t Decode(H2SliceContext* context)
    {
        if constexpr (Config::kCabac) {
            H2BitReader& record = *context->mBitReader;
            Engine engine(*context);
            // Preset to the error result of the first macroblock, which stands when the engine
            // cannot start and Run is not entered.
            int32_t status = ~context->mMbAddr;
            if (engine.Start(record.mData, record.mBitPos, record.mBitLimit))
                status = Run(*context, engine);
            // Byte-granular, never past the data.
            record.mBitPos = engine.Position();
            return status;
        } else {
            H2BitReader& record = *context->mBitReader;
            // The reader works on its own copy of the position, so the caller's record keeps the
            // start position until the write-back after Run.
            Reader bits(record.mData, record.mBitPos, record.mBitLimit);
            const int32_t status = Run(*context, bits);
            record.mBitPos = bits.mPos;
            return status;
        }
    }

private:
    // Where one macroblock reads and writes: its view and sample row, its
    // neighbour entries and its records.
    struct Place {
        const H2StructureView* view;
        int32_t mbX;
        int32_t sampleRow;  // macroblock row within the view
        int32_t infoRow;    // row of its H2MbInfo entry
        uint8_t* topModes;  // 4 bytes, [4] the above-right entry
        uint8_t* leftModes;
        typename Residual::Counts counts;
        uint32_t field;  // mb_field_decoding_flag
        typename CabacLayer::Neighbours neighbours;  // CABAC kernels
    };

    // Each round locates one macroblock, decodes it and follows the next-address table. The loop
    // ends at the end address, at the end of the slice data or at the first error; macroblocks
    // finished before an error keep their samples and records.
    static int32_t Run(H2SliceContext& c, Input& in)
    {
        H2MbWork& work = *c.mMbWork;
        // 0 for a frame, 1 for a top field, 2 for a bottom field: the field flag counts one and
        // the bottom flag one more. MBAFF macroblocks derive the same numbering from their own
        // field flag further down.
        const int viewIndex = int((c.mFlags >> 5) & 1) + int((c.mFlags >> 6) & 1);
        // Frame-or-field kernels take their view once per call.
        const H2StructureView sliceView = c.mPicture->mStructures[viewIndex];
        const int32_t width = c.mPicWidthInMbs;
        const int32_t stride = c.mMbStride;
        // In MBAFF frames a row is a row of pairs: a picture 68 macroblocks high has 34. The range
        // check below compares in this unit.
        const int32_t rows = Config::kMbaff ? c.mPicHeightInMbs / 2 : c.mPicHeightInMbs;
        // One buffer serves the whole slice and is cleared just for macroblocks that code a
        // residual. For the others it holds old samples, so the prediction calls get a null
        // pointer instead.
        alignas(16) H2MbResidual residual;
        typename MbLayer::SkipRun skipRun;
        // The weights in lanes of the last uniformly weighted macroblock.
        typename Samples::PairLanes pairLanes;
        // Both carry over from one macroblock to the next, so finding the row costs a step per row
        // crossed and needs no division. With a width of 45, address 100 gives row 2, rowStart 90
        // and column 10.
        int32_t row = 0, rowStart = 0;
        int32_t addr = c.mMbAddr;
        // MBAFF CABAC P and B: the bottom macroblock's skip outcome when it
        // was decoded ahead (bit 1 skipped, bit 0 the pair's field flag).
        int32_t pending = -1;
        // No column to place a macroblock in: an error, not an endless search
        // for the row.
        if (width <= 0)
            return ~addr;
        for (;;) {
            // Position by repeated subtraction: addresses only increase.
            const int32_t pair = Config::kMbaff ? addr >> 1 : addr;
            // The row moves forward only. An address that falls back before rowStart therefore
            // leaves a negative column, which the range check after it rejects.
            while (pair - rowStart >= width) {
                ++row;
                rowStart += width;
            }
            const int32_t mbX = pair - rowStart;
            // An address outside the picture (a negative one, or one that
            // went back or past the last row) would write outside the planes
            // and records: an error.
            if (addr < 0 || mbX < 0 || row >= rows)
                return ~addr;
            // A column left of the previous one means a new row has begun, so the left neighbour's
            // data belong to the far end of another row and are reset. The bottom macroblock of an
            // MBAFF pair has the same column as its top one and keeps the left context.
            if (mbX + 1 < c.mPrevColumn)
                Records::H2ResetLeftContext(c, work);
            // The summary, intra mode and info arrays have a border column in front, so column 0
            // is stored at index 1 and its left and above-left neighbours can be addressed without
            // a test.
            const int32_t x1 = mbX + 1;
            Place place;
            place.mbX = mbX;
            if constexpr (!Config::kMbaff) {
                // Nothing but the availability of the above-left macroblock is kept here, as the
                // bit the intra parse takes in mTopLeftFlags.
                c.mTopLeftFlags = (c.mTopLeftSummary[0] & kH2SummaryNotAvailable) ? 0x40 : 0;
                place.view = &sliceView;
                place.sampleRow = row;
                place.infoRow = row;
                place.topModes = c.mTopIntraModes + 4 * x1;
                place.leftModes = work.mLeftIntraModes;
                place.counts = Residual::MakeCounts(c.mTopCoeffCounts + 8 * mbX, work.mLeftCoeffCounts, 0, true);
                place.field = 0;
                place.neighbours.a = c.mLeftSummary[0];
                // This entry still describes the macroblock above. Storing the current one's
                // records overwrites it, so the neighbours are taken before decoding.
                place.neighbours.b = c.mTopSummaries[x1];
            }
            bool skipped = false;
            bool fieldFlagCoded = true;
            if constexpr (!Config::kCabac && kInter) {
                // In CAVLC P and B slices a run length covers several skipped macroblocks, so one
                // read can serve many rounds of the loop. End gives back the address itself as a
                // normal stop, Error its complement. The field flag question is asked before
                // Advance moves the run on.
                const auto step = skipRun.Next(in, c.mEndMbAddr, addr);
                if (step == MbLayer::SkipRun::Step::End)
                    return addr;
                if (step == MbLayer::SkipRun::Step::Error)
                    return ~addr;
                skipped = step == MbLayer::SkipRun::Step::Skipped;
                fieldFlagCoded = skipRun.FieldFlagCoded();
                skipRun.Advance();
                // A skipped macroblock needs no bits of its own, so a run may finish exactly at
                // the limit; a coded one must still have data in front of it.
                if (!skipped && in.mPos >= in.mLimit)
                    return ~addr;
            } else if constexpr (!Config::kCabac) {
                if (!in.MoreRbspData())
                    return addr;
                // A macroblock that starts at or past the limit reads beyond the slice.
                if (in.mPos >= in.mLimit)
                    return ~addr;
            }
            // Set after the checks that can end a CAVLC slice, so on such a stop the context still
            // names the last macroblock that was decoded.
            c.mPrevColumn = x1;
            // MBAFF is left out because there the neighbours, and with them the flag's context,
            // depend on a field mode that is not settled yet.
            if constexpr (Config::kCabac && kInter && !Config::kMbaff)
                skipped = CabacInterElements::SkipFlag(in, kSkipBase, place.neighbours.a, place.neighbours.b) != 0;
            if constexpr (Config::kMbaff) {
                const uint32_t bottom = uint32_t(addr & 1);
                uint32_t field;
                const uint16_t abovePairBottom = c.mTopSummaries[x1 + stride];
                const bool aboveField = (abovePairBottom & kH2SummaryField) != 0;
                // The pair's field mode is settled at its top macroblock: read from the stream
                // where it is coded, inferred from the left and above pairs where it is not. The
                // rest of the placement depends on it.
                if (bottom == 0) {
                    if constexpr (Config::kCabac && kInter)
                        field = CabacPairStart(c, in, x1, aboveField, skipped, pending);
                    else if constexpr (Config::kCabac)
                        field = CabacElements::FieldFlag(in, c.mLeftSummary[0], abovePairBottom);
                    else if (fieldFlagCoded && in.MoreRbspData())
                        field = in.Bit();
                    else  // a pair skipped whole
                        field = Records::InferFieldFlag(c.mLeftSummary[0], c.mTopSummaries[x1]);
                    // The left column was written in the left pair's own mode. It is rearranged
                    // once per pair, as soon as this pair's mode is known and before either
                    // macroblock reads it; doing it again for the bottom one would rearrange
                    // converted data.
                    Records::ConvertLeftContext(work, field, c.mLeftSummary[0] & kH2SummaryField, Config::kCabac);
                } else {
                    // Both macroblocks of a pair share one mode, and the top one has just left it
                    // in its summary in the first row.
                    field = c.mTopSummaries[x1] & kH2SummaryField;
                }
                // The above-left neighbour depends on the mode. A top field macroblock under a
                // field pair takes the top entry of the above-left pair, and other top macroblocks
                // and a bottom field one take the bottom entry. A bottom frame macroblock has the
                // left pair's top macroblock there.
                uint16_t d;
                if (bottom == 0)
                    d = field && aboveField ? c.mTopLeftSummary[0] : c.mTopLeftSummary[1];
                else
                    d = field ? c.mTopLeftSummary[1] : c.mLeftSummary[0];
                c.mTopLeftFlags = (d & kH2SummaryNotAvailable) ? 0x40 : 0;
                // 0 for a frame macroblock, 1 for a top and 2 for a bottom field one. In a frame
                // pair the bottom term is masked out, so both halves use the frame view.
                const int viewK = int(field + (field & bottom));
                place.view = &c.mPicture->mStructures[viewK];
                // Rows are counted within the chosen view. For pair row 3 a frame pair covers
                // macroblock rows 6 and 7, while both field macroblocks sit at row 3 of their own
                // field. The info entry does not follow the view: it is 6 for the top and 7 for
                // the bottom macroblock in either mode.
                place.sampleRow = field ? row : 2 * row + int32_t(bottom);
                place.infoRow = 2 * row + int32_t(bottom);
                // A top field macroblock uses the first rows of the above
                // entries; every other macroblock the second.
                const bool firstRows = field && bottom == 0;
                place.topModes = c.mTopIntraModes + 4 * (x1 + (firstRows ? 0 : stride));
                uint8_t* topCounts = c.mTopCoeffCounts + 8 * mbX;
                // Under a frame pair, the neighbour above a top field macroblock is that pair's
                // bottom macroblock, whose counts are in the second row. They are copied because
                // this macroblock reads and updates the first row.
                if (firstRows && !aboveField)
                    std::memcpy(topCounts, topCounts + 8 * width, 8);
                place.counts = Residual::MakeCounts(firstRows ? topCounts : topCounts + 8 * width,
                                                    work.mLeftCoeffCounts, int(bottom), false);
                place.leftModes = work.mLeftIntraModes + 4 * bottom;
                place.field = field;
                if constexpr (Config::kCabac)
                    place.neighbours = CabacLayer::MbaffNeighbours(c.mLeftSummary[0], c.mLeftSummary[1],
                                                                   c.mTopSummaries, x1, stride, bottom, field,
                                                                   aboveField);
                if constexpr (Config::kCabac && kInter) {
                    // The flag has already been consumed while the top macroblock was handled, so
                    // it must not be read a second time. Any value from 0 up says so, bit 1 gives
                    // the outcome, and -1 makes the next pair start afresh.
                    if (bottom && pending >= 0) {
                        skipped = (pending & 2) != 0;
                        pending = -1;
                    } else if (bottom) {
                        skipped = CabacInterElements::SkipFlag(in, kSkipBase, place.neighbours.a,
                                                               place.neighbours.b) != 0;
                    }
                }
            }
            bool decoded;
            if constexpr (kInter)
                decoded = DecodeInterMacroblock(c, in, place, residual, addr, skipped,
                                                Config::kMbaff ? int(place.field + (place.field & (addr & 1)))
                                                               : viewIndex,
                                                pairLanes);
            else
                decoded = DecodeMacroblock(c, in, place, residual, addr);
            if (!decoded)
                return ~addr;
            // The successor comes from a table because with several slice groups it need not be
            // addr + 1.
            const int32_t next = c.mNextMbAddr[addr];
            if constexpr (Config::kCabac) {
                // end_of_slice_flag; MBAFF frames code it after bottom macroblocks only.
                if (!Config::kMbaff || (addr & 1)) {
                    // The end flag is taken before the overrun test, so a slice that ends here
                    // returns as a success whatever the engine's position.
                    if (in.H2CabacDecodeTerminate())
                        return next;
                    // The one point where CABAC overruns are noticed, as WithinData accepts
                    // everything for it. The macroblock at addr has been stored by now, so the
                    // error names the next address.
                    if (in.PastData())
                        return ~next;
                }
            }
            if (next >= c.mEndMbAddr)
                return next;
            addr = next;
        }
    }

    // The top macroblock of an MBAFF pair in CABAC P and B slices: its
    // mb_skip_flag under the inferred field mode, and when it is skipped the
    // bottom macroblock's at once; mb_field_decoding_flag where the pair
    // first codes a macroblock. The pair's field flag; pending keeps a bottom
    // outcome decoded ahead.
    static uint32_t CabacPairStart(H2SliceContext& c, Input& in, int32_t x1, bool aboveField, bool& skipped,
                                   int32_t& pending)
    {
        // Both skip flags of a pair may precede its field flag, so a skipped top macroblock cannot
        // be placed until the bottom one's flag has been read. That is why this runs ahead and
        // leaves a note in pending.
        const int32_t stride = c.mMbStride;
        const uint32_t inferred = Records::InferFieldFlag(c.mLeftSummary[0], c.mTopSummaries[x1]);
        const auto top = CabacLayer::MbaffNeighbours(c.mLeftSummary[0], c.mLeftSummary[1], c.mTopSummaries, x1,
                                                     stride, 0, inferred, aboveField);
        skipped = CabacInterElements::SkipFlag(in, kSkipBase, top.a, top.b) != 0;
        pending = -1;
        // A coded top macroblock is followed directly by the field flag. The bottom one's skip
        // flag is then left to Run, which reads it with neighbours chosen under the real mode.
        if (!skipped)
            return CabacElements::FieldFlag(in, c.mLeftSummary[0], c.mTopSummaries[x1 + stride]);
        const auto under = CabacLayer::MbaffNeighbours(c.mLeftSummary[0], c.mLeftSummary[1], c.mTopSummaries, x1,
                                                       stride, 1, inferred, aboveField);
        // A frame pair's bottom macroblock has the skipped top one above it.
        const uint16_t b = inferred ? under.b : uint16_t(kH2SummarySkipped);
        // With both skipped no field flag is in the stream. For an inferred field pair pending
        // becomes 3: bit 1 for skipped, bit 0 for field.
        if (CabacInterElements::SkipFlag(in, kSkipBase, under.a, b)) {
            pending = int32_t(2 + inferred);
            return inferred;
        }
        const uint32_t field = CabacElements::FieldFlag(in, c.mLeftSummary[0], c.mTopSummaries[x1 + stride]);
        // 0 or 1, thus without the skipped bit but not negative: Run learns that the bottom
        // macroblock is coded and that its flag is already read. The skipped top macroblock takes
        // this field mode as well.
        pending = int32_t(field);
        return field;
    }

    // intraIndex: the info index of an intra macroblock of a P or B slice,
    // whose mb_type has been read; -1 reads an I slice's mb_type.
    static bool DecodeMacroblock(H2SliceContext& c, Input& in, const Place& at, H2MbResidual& residual, int32_t addr,
                                 int intraIndex = -1)
    {
        // Parses the type and prediction modes, then the I_PCM samples or the residual, then
        // predicts and stores. A false result stops the slice; no records are stored for this
        // macroblock, though its samples may already have been written.
        const H2DecodeTables& tables = *c.mDecodeTables;
        const H2StructureView& view = *at.view;
        const bool useShuffles = (c.mFlags & kH2FlagByteShuffles) != 0;
        const int32_t bottom = Config::kMbaff ? (addr & 1) : 0;
        const typename Residual::Counts& counts = at.counts;
        typename MbLayer::Macroblock mb;
        // A bottom frame macroblock lies directly under the top one of its own pair, unlike a
        // bottom field one, whose neighbour above belongs to the pair above. The mode parse is
        // told which case holds.
        const bool bottomFrame = bottom != 0 && at.field == 0;
        if constexpr (Config::kCabac) {
            // A two-macroblock history for the context of mb_qp_delta: what bit 1 held for the
            // previous macroblock moves to bit 0, and bit 1 is set for this one. From 2 it becomes
            // (2 >> 1) | 2 = 3.
            c.mQpDeltaHistory = uint8_t((c.mQpDeltaHistory >> 1) | 2);
            if (!CabacLayer::ParseIntra(in, tables, c.mFlags, c.mTopLeftFlags, at.topModes, at.leftModes,
                                        at.neighbours, mb, bottomFrame,
                                        intraIndex >= 0 ? intraIndex - kH2InfoIndexIntra : -1))
                return false;
        } else if (intraIndex >= 0) {
            if (!MbLayer::ParseIntraType(in, tables, intraIndex, c.mFlags, c.mTopLeftFlags, at.topModes,
                                         at.leftModes, mb, bottomFrame))
                return false;
        } else if (!MbLayer::ParseIntra(in, tables, c.mFlags, c.mTopLeftFlags, at.topModes, at.leftModes, mb,
                                        bottomFrame)) {
            return false;
        }
        mb.word |= at.field << 25;
        mb.info |= at.field;

        uint8_t* lumaOrigin = view.mPlaneY + (ptrdiff_t(at.sampleRow) * view.mStrideY + at.mbX) * 16;
        uint8_t* cbOrigin = view.mPlaneCb + (ptrdiff_t(at.sampleRow) * view.mStrideCb + at.mbX) * 8;
        uint8_t* crOrigin = view.mPlaneCr + (ptrdiff_t(at.sampleRow) * view.mStrideCb + at.mbX) * 8;
        H2CodedBlockMask codedMask = 0;
        uint32_t qpField = 0;
        bool ok = true;
        // CABAC keeps its coded-block marks in the same top and left storage that CAVLC uses for
        // coefficient counts, so one Place serves both.
        const typename CabacResidual::H2CodedBlockMarks marks{counts.top, counts.leftLuma, counts.leftCb,
                                                              counts.leftCr};
        if (mb.pcm) {
            const uint8_t* samples;
            if constexpr (Config::kCabac) {
                samples = CabacLayer::PcmSamples(*c.mBitReader, in);
                if (!samples)
                    return false;
            } else {
                // The samples are whole bytes, so the reader must stand on a byte boundary here.
                // The 3072 bits skipped are 256 luma and 2 x 64 chroma samples of 8 bits.
                samples = in.mData + (in.mPos >> 3);
                in.Skip(3072);
            }
            Intra::H2CopyPcmSamples(samples, lumaOrigin, view.mStrideY, cbOrigin, crOrigin, view.mStrideCb);
            if constexpr (Config::kCabac) {
                // The samples stay stored when the engine cannot start behind them.
                if (!in.Restart(samples + 384))
                    return false;
                CabacResidual::SetMarks(marks, kH2CodedBlockMarksPcm);
            } else {
                // Neighbours derive their coeff_token table from these counts, and H.264 gives
                // every block of an I_PCM macroblock the count 16.
                Residual::SetCounts(counts, 16);
            }
            // Deblocking takes QP 0 for I_PCM (at the carried QP its edges would
            // be filtered with the wrong strength); mQpY carries on.
            qpField = 0;
            Records::H2UpdateIntraModeEntries(mb.word, c.mFlags, at.topModes, at.leftModes);
        } else {
            // Bits 0 to 5 are the coded block pattern and bit 6 marks Intra_16x16, which codes a
            // QP delta and luma DC levels even when the pattern is 0. The 8x8 transform bit alone
            // brings no residual: 0x80 gives false, 0x40 true.
            const bool hasResidual = (mb.pattern & 0x7F) != 0;
            if (hasResidual) {
                // Cleared before parsing because the transforms take the whole blocks, and
                // positions without a parsed level must read as zero.
                Recon::H2ClearResidual(residual);
                mb.word |= kH2MbResidual;
                if constexpr (Config::kCabac) {
                    // The delta precedes the levels in the stream and changes mQpY for good, also
                    // for later macroblocks. The short circuit keeps the levels from being parsed
                    // after a failed delta.
                    ok = CabacElements::QpDelta(in, c.mQpDeltaHistory, c.mQpY) &&
                         CabacResidual::ParseMacroblock(in, tables, mb.pattern, view.mFieldView, view.mFieldView != 0,
                                                        true, residual, marks, codedMask);
                } else {
                    int32_t delta;
                    ok = in.Se(delta) && Recon::H2ApplyQpDelta(c.mQpY, delta) &&
                         Residual::ParseMacroblock(in, tables, mb.pattern, view.mFieldView, c.mFlags, residual, counts,
                                                   codedMask);
                }
            } else if constexpr (Config::kCabac) {
                // Without a residual the marks still have to be written, or the next macroblocks
                // would pick their contexts from an older neighbour's values.
                CabacResidual::SetMarks(marks, 0);
            } else {
                Residual::SetCounts(counts, 0);
            }
            if (ok && WithinData(in)) {
                // CAVLC passes its coded mask, so block pairs without levels skip the transform.
                // CABAC passes all ones, which leaves that choice to the pattern alone.
                if (hasResidual)
                    Recon::H2ReconstructResidual(residual, mb.pattern, true, c.mQpY, c.mChromaQpIndexOffset,
                                                 c.mSecondChromaQpIndexOffset, tables, *c.mSliceTables, *c.mMbWork,
                                                 Config::kCabac ? ~0u : codedMask);
                const int16_t* res = hasResidual ? residual.mCoefficients.mValues : nullptr;
                Records::H2UpdateIntraModeEntries(mb.word, c.mFlags, at.topModes, at.leftModes);
                Intra::H2PredictIntraChroma(cbOrigin, crOrigin, view.mStrideCb, mb.mbByte, res);
                // The residual goes into the prediction calls instead of being added afterwards,
                // because each 4x4 or 8x8 block predicts from the finished samples of its
                // neighbours within the same macroblock.
                if (!(mb.word & kH2MbIntraNxN))
                    Intra::H2PredictIntra16x16(lumaOrigin, view.mStrideY,
                                               int((mb.word >> kH2MbIntra16x16PredModeShift) & 3), mb.mbByte, res,
                                               reinterpret_cast<int16_t*>(c.mScratch));
                else if (mb.pattern & 0x80)
                    Intra::H2PredictIntra8x8(lumaOrigin, view.mStrideY, mb.blockBytes, res, *c.mIntraShuffles,
                                             useShuffles);
                else
                    Intra::H2PredictIntra4x4(lumaOrigin, view.mStrideY, mb.blockBytes, res, *c.mIntraShuffles,
                                             useShuffles);
                qpField = uint32_t(c.mQpY);
            }
        }
        if (!ok || !WithinData(in))
            return false;
        // With just the slice tag and the field bit the reference part of the word is zero, which
        // reads back as (0 >> 6) - 1 = -1: no reference, for neighbours that look here for motion.
        WriteIntraMotion(view, at.mbX, at.sampleRow, H2RefWord((c.mSliceTag & 15) | (at.field << 5)));
        // Bits 0 to 5 hold the QP, bit 6 the field flag, and bit 7 marks an intra macroblock; the
        // inter path leaves bit 7 clear.
        const uint32_t qpAndFlags = qpField | (at.field << 6) | 0x80u;
        H2MbInfo& info = c.mPicture->mMbInfo[ptrdiff_t(at.infoRow + 1) * c.mMbStride + at.mbX + 1];
        // The pattern is in the high byte and the type information in the low one. Neighbours to
        // the right and below test the field, skipped and availability bits on this word.
        const uint16_t summary = uint16_t((mb.pattern << 8) | mb.info);
        if constexpr (!Config::kMbaff) {
            Records::H2StoreMbRecords(c, info, uint16_t(codedMask >> 1), qpAndFlags, summary,
                                      c.mTopSummaries + at.mbX + 1);
        } else {
            Records::StoreMbaffRecords(c, info, uint16_t(codedMask >> 1), qpAndFlags, summary, at.mbX + 1, bottom);
            // A top field macroblock under a frame pair reads the bottom frame
            // macroblock's modes from the first rows.
            if (bottom && !at.field)
                std::memcpy(c.mTopIntraModes + 4 * (at.mbX + 1), at.topModes, 4);
        }
        return true;
    }

    // The width and height codes (0, 1, 2: 4, 8, 16 samples) of the
    // partitions of the macroblock's non-direct quadrants, by blkIdx.
    static void PartitionCodes(uint32_t word, const typename MbLayer::Inter& inter, uint8_t (&wc)[16],
                               uint8_t (&hc)[16])
    {
        // All four entries of a quadrant get the same codes, so any start block can look up its
        // size directly. A 16x8 macroblock gives width 2 and height 1 in all 16 entries; an 8x4
        // sub-macroblock gives 1 and 0 in its four. Direct quadrants get their real codes later,
        // from their merge result.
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
                wc[4 * q + k] = w;
                hc[4 * q + k] = h;
            }
        }
    }

    // A macroblock of a P or B slice: skipped, inter or intra. The motion
    // of its partitions, their prediction blocks, the residual, then the
    // samples and the records.
    static bool DecodeInterMacroblock(H2SliceContext& c, Input& in, const Place& at, H2MbResidual& residual,
                                      int32_t addr, bool skipped, int viewIndex,
                                      typename Samples::PairLanes& pairLanes)
    {
        // Motion is parsed, predicted and stored block by block while the prediction records are
        // built; the residual is parsed after that. Samples are written last, so a parse error
        // leaves the planes untouched by the inter path.
        constexpr int kind = Config::kSliceKind;
        const H2DecodeTables& tables = *c.mDecodeTables;
        const H2StructureView& view = *at.view;
        // MBAFF words carry the writer's kind in bit 5.
        const H2RefWord kindBit = H2RefWord(at.field << 5);
        const H2RefWord tag = H2RefWord((c.mSliceTag & 15) | kindBit);
        typename Motion::Place mp = Motion::At(view, at.mbX, at.sampleRow, int32_t(c.mSliceTag));
        mp.kind = kindBit;
        // Neighbours: in MBAFF frames through the three views (viewIndex is
        // the macroblock's view there).
        const typename Motion::MbaffPlace mbaff{c.mPicture->mStructures, viewIndex, at.mbX, at.sampleRow,
                                                int32_t(c.mSliceTag & 15)};
        H2RefWord* const words[2] = {mp.words[0], mp.words[1]};
        typename MbLayer::Inter inter;
        // CABAC: the absolute mvd stores this macroblock reads and leaves.
        typename CabacInter::AbsMvd abs;
        if constexpr (Config::kCabac) {
            const int32_t bottom = Config::kMbaff ? (addr & 1) : 0;
            uint8_t* top = c.mTopAbsMvd + 16 * at.mbX;
            if constexpr (Config::kMbaff) {
                // Frame and bottom macroblocks use the second row; a top field
                // macroblock under a frame pair takes that pair's bottom row.
                uint8_t* second = top + 16 * c.mPicWidthInMbs;
                if (at.field && !bottom) {
                    // Under a field pair the first row already holds the top field macroblock's
                    // values, so the copy is made only under a frame pair.
                    if (!(c.mTopSummaries[at.mbX + 1 + c.mMbStride] & kH2SummaryField))
                        std::memcpy(top, second, 16);
                } else {
                    top = second;
                }
            }
            abs.top = top;
            // The macroblock's four rows of the left column: addressed from
            // the whole array, as its rows run past the first one.
            abs.left = reinterpret_cast<uint8_t*>(&c.mMbWork->mLeftAbsMvd) + 16 * bottom;
            abs.field = at.field;
        }
        uint32_t word;
        if (skipped) {
            word = tables.mMbTypeInfo[kind == 1 ? kH2InfoIndexPSkip : kH2InfoIndexBSkip];
            MbLayer::SkipWords(kind == 1, tag, words, mp.wordRow);
            inter.direct = kind != 1;
        } else {
            int k;
            if constexpr (Config::kCabac)
                k = CabacInter::ReadMbType(in, tables, kind == 1 ? 1 : 2, at.neighbours.a & 0xFF,
                                           at.neighbours.b & 0xFF);
            else
                k = MbLayer::ReadInterMbType(in, kind == 1 ? 1 : 2);
            if (k < 0)
                return false;
            // P and B slices may contain intra macroblocks. The type is already read, so its index
            // goes along and the intra routine does not read one again.
            if (k >= kH2InfoIndexIntra && k <= kH2InfoIndexIPcm) {
                // This exit passes by the regular store further down, so the mvd rows and columns
                // are brought up to date here for the neighbours that follow.
                if constexpr (Config::kCabac)
                    CabacInter::StoreAbsMvd(abs);
                return DecodeMacroblock(c, in, at, residual, addr, k);
            }
            word = tables.mMbTypeInfo[k];
            bool parsed;
            if constexpr (Config::kCabac) {
                const typename CabacInter::Words at3{words, mp.wordRow,
                                                     2 * c.mPicture->mStructures[0].mMotionWidth, at.field,
                                                     uint32_t(addr & 1)};
                parsed = CabacInter::ParseInter(in, tables, kind == 1 ? 1 : 2, word, c.mNumRefIdxL0ActiveMinus1,
                                                c.mNumRefIdxL1ActiveMinus1, tag, at3, inter);
            } else {
                parsed = MbLayer::ParseInter(in, tables, kind == 1 ? 1 : 2, word, at.field,
                                             c.mNumRefIdxL0ActiveMinus1, c.mNumRefIdxL1ActiveMinus1, tag, words,
                                             mp.wordRow, inter);
            }
            if (!parsed)
                return false;
        }
        // Placed after the intra exit on purpose: DecodeMacroblock shifts the history itself, and
        // a second shift for one macroblock would lose the previous outcome.
        if constexpr (Config::kCabac)
            c.mQpDeltaHistory = uint8_t((c.mQpDeltaHistory >> 1) | 2);
        Motion::Clear(mp);

        uint8_t wc[16], hc[16];
        PartitionCodes(word, inter, wc, hc);
        // One bit per block that starts a partition: bit 31 - blkIdx for list 0 and bit 15 -
        // blkIdx for list 1. P_Skip is a single 16x16 block of list 0, hence bit 31 alone and the
        // size code 2 set for entry 0.
        uint32_t starts = skipped && kind == 1 ? 0x80000000u : inter.mvBlockStarts;
        if (skipped && kind == 1)
            wc[0] = hc[0] = 2;
        uint32_t directQuadrants = 0;
        // A direct macroblock predicted as 16x16 or 16x8 blocks (1) or as
        // 8x16 blocks (2).
        int wholeDirect = 0;
        if constexpr (kind >= 2) {
            // One bit per quadrant to derive: all four for a direct or skipped B macroblock,
            // single ones for direct sub-macroblocks. Zero leaves the co-located lookup out.
            uint32_t quadrants = 0;
            if (word & kH2MbDirect)
                quadrants = 0xF;
            else if (word & kH2MbSubMbTypes)
                for (int q = 0; q < 4; ++q)
                    if (inter.subWords[q] & kH2MbDirect)
                        quadrants |= 1u << q;
            // Frame-or-field kernels read the first record; MBAFF
            // macroblocks the one of their view.
            const H2Colocated& col = c.mSliceTables->mColocated[Config::kMbaff ? viewIndex : 0];
            typename Motion::ColPlace cp;
            const bool located =
                quadrants != 0 &&
                (Config::kMbaff ? Motion::ColAtMbaff(col, view, viewIndex, c.mMbStride, at.mbX, at.sampleRow, cp)
                                : Motion::ColAt(col, view, c.mMbStride, at.mbX, at.sampleRow, cp));
            if (located) {
                const bool inference = (c.mFlags & kH2FlagDirect8x8Inference) != 0;
                typename Motion::Merge merge[4] = {};
                // Temporal direct uses both lists. Spatial direct may find a reference in one list
                // only, and then the other gets no start bits below.
                bool uses[2] = {true, true};
                if constexpr (kind == 2) {
                    const int16_t* ones = c.mMbWork->mOnes;
                    const typename Motion::Spatial spatial =
                        Config::kMbaff ? Motion::SpatialDirect(mp, mbaff, cp, col, inference, quadrants, ones)
                                       : Motion::SpatialDirect(mp, cp, col, inference, quadrants, ones);
                    for (int q = 0; q < 4; ++q)
                        merge[q] = spatial.merge[q];
                    uses[0] = spatial.uses[0];
                    uses[1] = spatial.uses[1];
                } else {
                    for (int q = 0; q < 4; ++q)
                        if ((quadrants >> q) & 1)
                            merge[q] = Motion::TemporalQuadrant(mp, cp, col, view.mFieldView, inference, q);
                }
                // Bit 4 q + k: block k of direct quadrant q starts a block.
                uint32_t directStarts = 0;
                for (int q = 0; q < 4; ++q) {
                    if (!((quadrants >> q) & 1))
                        continue;
                    // Multiplying by 0x01010101 repeats the code in four bytes, so one copy fills
                    // the quadrant's four entries.
                    const uint32_t w = 0x01010101u * uint32_t(merge[q].widthCode);
                    const uint32_t h = 0x01010101u * uint32_t(merge[q].heightCode);
                    std::memcpy(wc + 4 * q, &w, 4);
                    std::memcpy(hc + 4 * q, &h, 4);
                    // Quadrant 2 with its first block as a start, for example, sets bit 4 x 2 = 8,
                    // which is blkIdx 8.
                    directStarts |= (merge[q].starts & 15) << (4 * q);
                }
                if (quadrants == 0xF && directStarts == 0x1111u) {
                    // Every quadrant one 8x8 block: quadrants of equal
                    // motion are predicted as one 16x16, 16x8 or 8x16 block
                    // (the same samples, fewer records and calls). The
                    // motion data keep their quadrants.
                    const uint32_t shape = WholeDirectShape(mp);
                    if (shape != 0) {
                        directStarts = shape;
                        // Shape 0x101 starts at blkIdx 0 and 8, so two blocks of full width and
                        // half height; 0x11 starts at 0 and 4, so half width and full height; 0x1
                        // is full size both ways.
                        const int w = shape == 0x11 ? 1 : 2, h = shape == 0x101 ? 1 : 2;
                        std::memset(wc, w, 16);
                        std::memset(hc, h, 16);
                        wholeDirect = shape == 0x11 ? 2 : 1;
                    }
                }
                for (uint32_t m = directStarts; m != 0; m &= m - 1) {
                    const int j = __builtin_ctz(m);
                    // Moves from counting up to the order of starts: block 4 becomes bit 27 for
                    // list 0 and bit 11 for list 1.
                    if (uses[0])
                        starts |= 1u << (31 - j);
                    if (uses[1])
                        starts |= 1u << (15 - j);
                }
                directQuadrants = quadrants;
            }
        }

        // Prediction blocks, list 0 then list 1, with the placeholders that
        // keep the chroma of a one-list quadrant beside a quadrant of the
        // other list joinable.
        const bool eightBySixteen = wholeDirect != 0 ? wholeDirect == 2
                                                     : !(word & (kH2MbSubMbTypes | kH2MbDirect)) &&
                                                           !(word & kH2MbFullWidth) && (word & kH2MbFullHeight);
        // Names the places where a placeholder may go. 0x80808080 stands for blkIdx 0 and 8 of
        // either list, the left quadrant of each half; 0x80008000 for blkIdx 0 of either list, the
        // left 8x16 partition. Shapes of full width have no block beside them and need none.
        const uint32_t pairMask = wholeDirect == 1                                ? 0u
                                  : wholeDirect == 0 && (word & (kH2MbSubMbTypes | kH2MbDirect)) ? 0x80808080u
                                  : eightBySixteen                          ? 0x80008000u
                                                                            : 0u;
        const uint32_t placeholders = Builder::PlaceholderMask(starts, pairMask);
        // The same numbering as mRefParity in the reference entries: 1 top field, 2 bottom field,
        // 0 frame.
        const int32_t parity = Config::kMbaff                     ? viewIndex
                               : (c.mFlags & kH2FlagFieldPicture) ? ((c.mFlags & kH2FlagBottomField) ? 2 : 1)
                                                                  : 0;
        const H2PredGeometry geometry{c.mSliceTables->mRefLists,
                                      view.mStrideY,
                                      view.mFieldView,
                                      16 * c.mPicWidthInMbs,
                                      (16 * c.mPicHeightInMbs) >> (Config::kMbaff ? at.field : 0),
                                      at.mbX,
                                      at.sampleRow,
                                      parity,
                                      Config::kMbaff && at.field != 0};
        Builder builder;
        // Taking the highest bit first visits list 0 from blkIdx 0 to 15 and then list 1. This is
        // the order in which the stream codes the vector differences, and it makes earlier
        // partitions available as neighbours. Bit 11 gives 31 - 11 = 20: list 1, blkIdx 4.
        for (uint32_t visit = starts | placeholders; visit != 0;) {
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
            // The vectors of direct quadrants were derived above and have no difference in the
            // stream, so they are just read back; reading an mvd here would put the parse out of
            // step.
            if ((directQuadrants >> q) & 1) {
                mv = Motion::MvAt(mp, list, x, y);
            } else {
                if (skipped) {
                    mv = Config::kMbaff ? Motion::PSkip(mbaff) : Motion::PSkip(mp);
                } else {
                    int32_t mvdX, mvdY;
                    bool read;
                    if constexpr (Config::kCabac)
                        read = CabacInter::ReadMvd(in, abs, list, x, y, 1 << wc[blkIdx], 1 << hc[blkIdx], mvdX,
                                                   mvdY);
                    else
                        read = MbLayer::ReadMvd(in, mvdX, mvdY);
                    if (!read)
                        return false;
                    // The word holds the reference index plus one from bit 6 up: 0xC0 >> 6 is 3,
                    // so index 2.
                    const int32_t refIdx = (refWord >> 6) - 1;
                    const H2PackedMv predictor =
                        Config::kMbaff ? Motion::Predict(mbaff, list, blkIdx, wc[blkIdx], hc[blkIdx], refIdx)
                                       : Motion::Predict(mp, list, blkIdx, wc[blkIdx], hc[blkIdx], refIdx);
                    mv = Motion::AddMvd(predictor, mvdX, mvdY);
                }
                // Stored at once, because the next partition of this macroblock may use this
                // vector in its own prediction.
                Motion::Store(mp, list, blkIdx, wc[blkIdx], hc[blkIdx], mv);
            }
            // 8x8 blocks (sub-macroblocks, merged direct quadrants) and
            // 16x16 blocks are the most frequent: a copy of the builder's
            // path for each.
            if (wc[blkIdx] == 1 && hc[blkIdx] == 1)
                builder.H2BuildPredBlocks(geometry, list, blkIdx, 1, 1, refWord, mv);
            else if (wc[blkIdx] == 2 && hc[blkIdx] == 2)  // 16x16 and whole direct macroblocks
                builder.H2BuildPredBlocks(geometry, list, 0, 2, 2, refWord, mv);
            else
                builder.H2BuildPredBlocks(geometry, list, blkIdx, wc[blkIdx], hc[blkIdx], refWord, mv);
        }
        builder.Finish(starts);
        if (builder.mMixedChroma)
            word |= kH2MbHalfRowList;

        // coded_block_pattern and the residual.
        const typename Residual::Counts& counts = at.counts;
        uint32_t pattern = 0;
        H2CodedBlockMask codedMask = 0;
        if constexpr (Config::kCabac) {
            // Done once every mvd has been read, since ReadMvd takes its contexts from these rows
            // and columns. It runs for skipped macroblocks too, so neighbours do not see stale
            // values.
            CabacInter::StoreAbsMvd(abs);
            if (!skipped)
                pattern = CabacInter::ReadPattern(in, at.neighbours, c.mFlags, inter, inter.mvBlockStarts);
        } else if (!skipped && !MbLayer::ReadInterPattern(in, tables, c.mFlags, inter, pattern)) {
            return false;
        }
        // The mask is 0x3F here, not the 0x7F of the intra path, as an inter macroblock has no
        // Intra_16x16 DC levels: without a coded block there is neither a QP delta nor a residual.
        const bool hasResidual = (pattern & 0x3F) != 0;
        if (hasResidual) {
            Recon::H2ClearResidual(residual);
            word |= kH2MbResidual;
            bool ok;
            if constexpr (Config::kCabac) {
                const typename CabacResidual::H2CodedBlockMarks marks{counts.top, counts.leftLuma, counts.leftCb,
                                                                      counts.leftCr};
                ok = CabacElements::QpDelta(in, c.mQpDeltaHistory, c.mQpY) &&
                     CabacResidual::ParseMacroblock(in, tables, pattern, view.mFieldView, view.mFieldView != 0, false,
                                                    residual, marks, codedMask);
            } else {
                int32_t delta;
                ok = in.Se(delta) && Recon::H2ApplyQpDelta(c.mQpY, delta) &&
                     Residual::ParseMacroblock(in, tables, pattern, view.mFieldView, c.mFlags, residual, counts,
                                               codedMask);
            }
            if (!ok)
                return false;
        } else if constexpr (Config::kCabac) {
            CabacResidual::SetMarks({counts.top, counts.leftLuma, counts.leftCb, counts.leftCr}, 0);
        } else {
            Residual::SetCounts(counts, 0);
        }
        // The last check before samples are produced; everything after it works on parsed data and
        // cannot fail.
        if (!WithinData(in))
            return false;
        if (hasResidual)
            Recon::H2ReconstructResidual(residual, pattern, false, c.mQpY, c.mChromaQpIndexOffset,
                                         c.mSecondChromaQpIndexOffset, tables, *c.mSliceTables, *c.mMbWork,
                                         Config::kCabac ? ~0u : codedMask);

        uint8_t* lumaOrigin = view.mPlaneY + (ptrdiff_t(at.sampleRow) * view.mStrideY + at.mbX) * 16;
        uint8_t* cbOrigin = view.mPlaneCb + (ptrdiff_t(at.sampleRow) * view.mStrideCb + at.mbX) * 8;
        uint8_t* crOrigin = view.mPlaneCr + (ptrdiff_t(at.sampleRow) * view.mStrideCb + at.mbX) * 8;
        // First the reference samples of all blocks are interpolated into the scratch buffer; then
        // H2CombinePrediction averages or weights them, adds the residual and writes the planes.
        // The builder's end and cursor values tell the records of list 0 from those of list 1.
        const typename Samples::Starts areas = Samples::H2FetchPredSamples(
            builder.mRecords, builder.mLumaEnd0, builder.mLumaCursor, builder.mChromaEnd0, builder.mChromaCursor,
            c.mScratch, c.mLumaInterp, c.mChromaInterp, view.mStrideY, view.mStrideCb, builder.mDropped);
        const H2RefWord* const readWords[2] = {mp.words[0], mp.words[1]};
        // Field macroblocks of an MBAFF frame count field references, twice
        // as many as the frame's: their pair tables have rows of 2 N + 1.
        const int32_t pairRowCount = Config::kMbaff && at.field ? c.mWeightL0Count << 1 : c.mWeightL0Count;
        // Frame-or-field kernels read the first weight entry; MBAFF
        // macroblocks the one of their view.
        const H2WeightEntry& weights = c.mWeightEntries[Config::kMbaff ? viewIndex : 0];
        Samples::H2CombinePrediction(areas, builder.mPieceMask, builder.mMixedChroma, weights,
                                     pairRowCount, readWords, mp.wordRow,
                                     hasResidual ? residual.mCoefficients.mValues : nullptr, lumaOrigin, cbOrigin,
                                     crOrigin, view.mStrideY, view.mStrideCb, &pairLanes);

        Records::H2UpdateIntraModeEntries(word, c.mFlags, at.topModes, at.leftModes);
        // Two class bits at bit 5, the skipped flag and the field flag form the low byte of the
        // summary, from which later macroblocks derive contexts and the field mode.
        const uint32_t info = (((word >> kH2MbClassShift) & 3u) << 5) | (skipped ? kH2SummarySkipped : 0u) | at.field;
        const uint16_t summary = uint16_t((pattern << 8) | info);
        const uint32_t qpAndFlags = uint32_t(c.mQpY) | (at.field << 6);
        H2MbInfo& mbInfo = c.mPicture->mMbInfo[ptrdiff_t(at.infoRow + 1) * c.mMbStride + at.mbX + 1];
        if constexpr (!Config::kMbaff) {
            Records::H2StoreMbRecords(c, mbInfo, uint16_t(codedMask >> 1), qpAndFlags, summary,
                                      c.mTopSummaries + at.mbX + 1);
        } else {
            const int32_t bottom = addr & 1;
            Records::StoreMbaffRecords(c, mbInfo, uint16_t(codedMask >> 1), qpAndFlags, summary, at.mbX + 1,
                                       bottom);
            if (bottom && !at.field)
                std::memcpy(c.mTopIntraModes + 4 * (at.mbX + 1), at.topModes, 4);
        }
        return true;
    }

    // The start blocks of a direct macroblock whose quadrants are each one
    // 8x8 block when equal quadrants join: 0x1 one 16x16 block, 0x101 two
    // 16x8, 0x11 two 8x16, 0 none equal. Both lists' words and vectors must
    // match.
    static uint32_t WholeDirectShape(const typename Motion::Place& mp)
    {
        // Both start true and each list can only clear them, so a difference in either list
        // prevents the join.
        bool rows = true, columns = true;  // q0 = q1 and q2 = q3; q0 = q2 and q1 = q3
        for (int list = 0; list < 2; ++list) {
            const H2RefWord* w = mp.words[list];
            const H2RefWord w0 = w[0], w1 = w[1], w2 = w[mp.wordRow], w3 = w[mp.wordRow + 1];
            const H2PackedMv m0 = Motion::MvAt(mp, list, 0, 0), m1 = Motion::MvAt(mp, list, 2, 0);
            const H2PackedMv m2 = Motion::MvAt(mp, list, 0, 2), m3 = Motion::MvAt(mp, list, 2, 2);
            rows &= w0 == w1 && w2 == w3 && m0 == m1 && m2 == m3;
            columns &= w0 == w2 && w1 == w3 && m0 == m2 && m1 == m3;
        }
        // Both true means four equal quadrants. Rows alone joins left with right into two 16x8
        // blocks, columns alone upper with lower into two 8x16 blocks.
        return rows && columns ? 0x1u : rows ? 0x101u : columns ? 0x11u : 0u;
    }

    // CAVLC: the macroblock read no bit beyond the slice data. The CABAC
    // engine reads zero bits there and is tested at end_of_slice_flag.
    static bool WithinData(const Input& in)
    {
        // A position equal to the limit is allowed: the macroblock then used the last bit exactly.
        if constexpr (Config::kCabac)
            return true;
        else
            return in.mPos <= in.mLimit;
    }

    // An intra macroblock's motion: both lists' words the tag alone, zero
    // vectors, in its own view (MBAFF field macroblocks: their field's rows).
    static void WriteIntraMotion(const H2StructureView& view, int32_t mbX, int32_t row, H2RefWord tag)
    {
        // The width is in macroblocks, with 2 reference words and 4 vectors across each, and the +
        // 1 terms step over a border row and column. For width 46, row 0 and column 0 the words
        // start at 2 x 92 + 2 = 186 and the vectors at 4 x 184 + 4 = 740.
        const ptrdiff_t w = view.mMotionWidth;
        for (int list = 0; list < 2; ++list) {
            H2RefWord* words = view.mRefWords[list] + (2 * (row + 1)) * 2 * w + 2 * (mbX + 1);
            words[0] = words[1] = tag;
            words[2 * w] = words[2 * w + 1] = tag;
            H2PackedMv* mvs = view.mMvs[list] + (4 * (row + 1)) * 4 * w + 4 * (mbX + 1);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    mvs[y * 4 * w + x] = 0;
        }
    }
};
