#pragma once

#include "portable-core/decoderkernels/common/KernelBitCursor.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"
#include "portable-core/decoderkernels/mpegvideocommon/TMpegPrediction.h"
#include "portable-core/decoderkernels/mpegvideocommon/TMpegWindowStage.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The slice core the MPEG video kernel units share: bit reads, the address
// increment and macroblock mode loop, motion-vector reading, the run-level
// coefficient decoder, the descriptor walk and the block store. Form gives
// the block stages (clearing, inverse DCT, store, luma overflow check) at one
// CPU level; Rules the coefficient rules of the unit's standard. Every stage
// is inlined into the kernel that instantiates the core, and everything the
// core reads comes from the view its unit's front filled.
template <class Form, class Rules>
class TMpegSliceDecoder {
public:
    // DC predictors of one slice (held less their reset value) and the
    // address after the last intra macroblock.
    struct DcState {
        uint32_t dcPredictor[3];
        int32_t marker;
    };

    // Motion-vector predictors of one slice, components k = 4s + 2r + t.
    template <int Components> struct MotionVectorState {
        int32_t pmv[Components];
        int32_t dmv[Components];
        uint32_t fieldSelectBits;
    };

    // Ends of an address increment other than an increment.
    static constexpr int32_t kIncrementStartCode = -1;
    static constexpr int32_t kIncrementInvalid = -2;  // code 36, or an address at or beyond the limit

    // Positions are never negative: the byte offset as an unsigned shift
    // needs no sign extension on the way to the address.
    [[gnu::always_inline]] static inline uint32_t Peek32(const uint8_t* data, int32_t position)
    {
        uint32_t word;
        std::memcpy(&word, data + (uint32_t(position) >> 3), sizeof word);
        return __builtin_bswap32(word) << (uint32_t(position) & 7);
    }

    // The top count (1..31) bits of the next 32.
    [[gnu::always_inline]] static inline uint32_t ReadBits(const uint8_t* data, int32_t& position, int count)
    {
        const uint32_t value = Peek32(data, position) >> (32 - count);
        position += count;
        return value;
    }

    // macroblock_address_increment with its escapes and stuffing. room is the
    // number of addresses left below the limit; an increment that reaches it
    // ends the slice as soon as it does (every later code can only add to it).
    [[gnu::always_inline]] static inline int32_t DecodeAddressIncrement(const MpegSliceView& v, int32_t& position,
                                                                        int32_t room)
    {
        const uint8_t* data = v.data;
        uint32_t window = Peek32(data, position);
        if (window <= 0x1FF)
            return kIncrementStartCode;
        int32_t increment = 0;
        for (;;) {
            if (window & 0x80000000u) {
                position += 1;
                increment += 1;
                break;
            }
            const uint32_t value = v.tables.addressIncrementCodes[window >> 21];
            // 1-33 an increment, 35 escape, 36 no code; 34 and every value above
            // 36 stuffing. Value 0 is refused too: an increment of nothing would
            // address the macroblock before the slice (-1 on the first row, a
            // write in front of the planes) and let the address outrun the limit.
            if (value == 0 || value == MpegLookupValues::kIncrementInvalid)
                return kIncrementInvalid;
            position += v.tables.addressIncrementLengths[value];
            if (value <= 33) {
                increment += int32_t(value);
                break;
            }
            if (value == MpegLookupValues::kIncrementEscape) {
                increment += 33;
                if (increment >= room)
                    return kIncrementInvalid;
            }
            // Stuffing adds nothing; a start code after it looks up as no code.
            window = Peek32(data, position);
        }
        return increment >= room ? kIncrementInvalid : increment;
    }

    // The macroblock mode entry (0xFFFF: no valid code), from a 16-bit read.
    [[gnu::always_inline]] static inline uint16_t DecodeMode(const MpegSliceView& v, int32_t& position)
    {
        const uint32_t window = KernelBitWindow16(v.data, position);
        const uint16_t mode = v.modeEntries[window >> (16 - v.modeIndexBits)];
        if (mode != MpegModeBits::kInvalid)
            position += mode >> MpegModeBits::kLengthShift;
        return mode;
    }

    // quantiser_scale_code: false for code 0, which leaves quantiserScale as it was.
    [[gnu::always_inline]] static inline bool DecodeQuantiserScale(const MpegSliceView& v, int32_t& position)
    {
        const uint32_t code = uint32_t(KernelBitWindow16(v.data, position)) >> 11;
        if (code == 0)
            return false;
        position += 5;
        *v.quantiserScale = v.tables.quantiserScaleTable[((v.flags & MpegSliceFlags::kQScaleType) ? 32 : 0) + code];
        return true;
    }

    // coded_block_pattern, extended by 2 (4:2:2) or 6 (4:4:4) bits; -1 when
    // invalid. The code of pattern 0 is valid outside 4:2:0 only.
    [[gnu::always_inline]] static inline int32_t DecodeCodedBlockPattern(const MpegSliceView& v, int32_t& position)
    {
        const uint32_t index = Peek32(v.data, position) >> 23;
        uint32_t value = v.tables.codedBlockPatternCodes[index];
        if (value == MpegLookupValues::kCodedBlockPatternInvalid) {
            if ((v.flags & MpegSliceFlags::kChromaHalfHeight) || index != 1)
                return -1;
            value = 0;
        }
        position += v.tables.codedBlockPatternLengths[value];
        if (!(v.flags & MpegSliceFlags::kChromaHalfHeight)) {
            const int extra = (v.flags & MpegSliceFlags::kChromaHalfWidth) ? 2 : 6;
            value = (value << extra) | ReadBits(v.data, position, extra);
        }
        return int32_t(value);
    }

    // The vector plan of a coded macroblock: a 4-bit field per component
    // (present, halve and double, dmvector follows). Kernels of four
    // predictors have no backward halving bit, so that any bit above 15 in
    // their plan comes from a faulty entry or mask.
    template <int Components>
    [[gnu::always_inline]] static inline uint32_t VectorPlan(const MpegSliceView& v, uint16_t mode)
    {
        const uint32_t direction = ((mode >> 3) & 1u) + ((mode >> 2) & 1u) * 65536u;
        uint32_t plan = direction + direction * 16u;
        if ((v.flags & MpegSliceFlags::kFramePicture) && (mode & MpegModeBits::kFieldFormat))
            plan |= Components == 4 ? (1u << 5) : (1u << 5) | (1u << 21);
        plan |= v.vectorPlanMask;
        // The plain syntax: the mode word alone says what is read.
        if constexpr (Rules::kPlainMotionSyntax)
            return plan;
        if ((mode & MpegModeBits::kIntra) && (v.flags & MpegSliceFlags::kConcealmentVectors))
            plan |= 0x11u;
        plan *= 1u + 4u * ((mode >> 10) & 1u) + 256u * ((mode >> 7) & 1u);
        return plan;
    }

    // Reads every component the plan asks for (field select, motion_code,
    // motion_residual, dmvector) and updates the predictors; then the marker
    // bit of concealment vectors. False on an invalid motion_code, and in
    // kernels of four predictors on a plan that asks for a component above 3
    // (a faulty table or mask), before anything is read or written.
    template <int Components>
    [[gnu::always_inline]] static inline bool decodeMacroblockVectors(const MpegSliceView& v, int32_t& position,
                                                                      uint16_t mode, MotionVectorState<Components>& s)
    {
        const uint8_t* data = v.data;
        const uint32_t vectorPlan = VectorPlan<Components>(v, mode);
        if (Components == 4 && vectorPlan > 0xFFFFu)
            return false;
        for (int k = 0; k < Components && (vectorPlan >> (4 * k)) != 0; ++k) {
            const uint32_t field = (vectorPlan >> (4 * k)) & 15u;
            if (!(field & 1u))
                continue;
            if (!Rules::kPlainMotionSyntax && (mode & MpegModeBits::kFieldSelect) && !(k & 1)) {
                const uint32_t select = ReadBits(data, position, 1);
                s.fieldSelectBits = (s.fieldSelectBits & ~(1u << k)) | (select << k);
            }
            const uint32_t window = Peek32(data, position);
            int32_t motionCode = 0;
            if (window & 0x80000000u) {
                position += 1;
            } else {
                const uint32_t value = v.tables.motionCodes[(window >> 21) & 0x3FFu];
                if (value == MpegLookupValues::kMotionCodeInvalid)
                    return false;
                motionCode = int32_t(value) - 16;
                position += v.tables.motionCodeLengths[value];
            }
            const int r = int((v.rSizeNibbles >> (4 * k)) & 15u);
            int32_t delta = motionCode;
            if (r != 0 && motionCode != 0) {
                const int32_t residual = int32_t(ReadBits(data, position, r));
                const int32_t sign = motionCode > 0 ? 1 : -1;
                delta = (motionCode - sign) * (int32_t(1) << r) + sign * (residual + 1);
            }
            const int halve = int((field >> 1) & 1u);
            const int32_t sum = (s.pmv[k] >> halve) + delta;
            // Into [-16f, 16f - 1]: the low 5 + r bits as a two's-complement number.
            const int32_t wrapped = int32_t(uint32_t(sum) << (27 - r)) >> (27 - r);
            s.pmv[k] = int32_t(uint32_t(wrapped) << halve);
            if (field & 4u) {
                const uint32_t dmvWindow = Peek32(data, position);
                if (!(dmvWindow & 0x80000000u)) {
                    s.dmv[k] = 0;
                    position += 1;
                } else {
                    s.dmv[k] = (dmvWindow & 0x40000000u) ? -1 : 1;
                    position += 2;
                }
            }
        }
        if (!Rules::kPlainMotionSyntax && (mode & MpegModeBits::kIntra) &&
            (v.flags & MpegSliceFlags::kConcealmentVectors))
            position += 1;
        return true;
    }

    // Sets the first Count predictors (every one the kernel keeps, or the
    // forward ones) to 0; the dmvectors and field selections stay.
    template <int Count, int Components>
    [[gnu::always_inline]] static inline void resetMotionPredictors(MotionVectorState<Components>& s)
    {
        static_assert(Count <= Components);
        for (int k = 0; k < Count; ++k)
            s.pmv[k] = 0;
    }

    // What follows the vectors of a macroblock: a skipped one clears the
    // predictors in P slices and keeps them in B slices; in a coded one a P
    // slice's macroblock without forward vectors (No MC) clears them and takes
    // the same-parity field selection, then one-vector macroblocks carry their
    // vectors into the second predictors.
    template <MpegSliceKind Kind, int Components>
    [[gnu::always_inline]] static inline void updateMotionPredictors(MotionVectorState<Components>& s, uint16_t mode,
                                                                     bool skipped, bool intra, bool concealment,
                                                                     uint32_t sameParity)
    {
        if (skipped) {
            if constexpr (Kind == MpegSliceKind::A)
                resetMotionPredictors<4>(s);
            return;
        }
        if (Kind == MpegSliceKind::A && !intra && !(mode & MpegModeBits::kMotionForward)) {
            resetMotionPredictors<4>(s);
            s.fieldSelectBits = sameParity;
        }
        if constexpr (Rules::kPlainMotionSyntax) {
            // Every coded macroblock, intra included: P slices copy the forward
            // predictors, B slices those of the directions the mode names.
            if (!(mode & MpegModeBits::kTwoVectors)) {
                if (Kind == MpegSliceKind::A || (mode & MpegModeBits::kMotionForward)) {
                    s.pmv[2] = s.pmv[0];
                    s.pmv[3] = s.pmv[1];
                }
                if (Kind == MpegSliceKind::B && (mode & MpegModeBits::kMotionBackward)) {
                    s.pmv[6] = s.pmv[4];
                    s.pmv[7] = s.pmv[5];
                }
            }
        } else if (concealment || (!intra && !(mode & MpegModeBits::kTwoVectors))) {
            if (intra || Kind == MpegSliceKind::A || (mode & MpegModeBits::kMotionForward)) {
                s.pmv[2] = s.pmv[0];
                s.pmv[3] = s.pmv[1];
            }
            if constexpr (Kind == MpegSliceKind::B) {
                if (!intra && (mode & MpegModeBits::kMotionBackward)) {
                    s.pmv[6] = s.pmv[4];
                    s.pmv[7] = s.pmv[5];
                }
            }
        }
    }

    // The run-level codes of a block after its DC (intra) or from its first
    // coefficient (non-intra, scan position -1), dequantised into the
    // cleared block; then mismatch control. False on an invalid code or a
    // run past the 64th coefficient.
    template <bool Intra>
    [[gnu::always_inline]] static inline bool DecodeRunLevels(const MpegSliceView& v, int32_t& position,
                                                              const uint16_t* table, const uint8_t* matrix,
                                                              int16_t* coefficients, uint32_t parity)
    {
        using namespace MpegLookupValues;
        const uint8_t* data = v.data;
        const uint8_t* scan = v.tables.scanTables + ((v.flags & MpegSliceFlags::kAlternateScan) ? 64 : 0);
        const int32_t quantiserScale = *v.quantiserScale;
        int32_t p = Intra ? 0 : -1;
        for (;;) {
            const uint32_t window = Peek32(data, position);
            // The run of bits equal to the first, at most 12, then the six bits after it.
            const uint32_t equal = window ^ uint32_t(int32_t(window) >> 19);
            const uint32_t z = uint32_t(std::countl_zero(equal | 0x00080000u));
            const uint32_t t = (window << z) >> 26;
            // Unsigned all the way, so that nothing is widened on the path to the next code.
            const uint32_t entry = table[64 * z + t - 64];
            uint32_t run, magnitude;
            bool negative;
            if (entry <= kCoefficientOrdinaryLast) {
                const uint32_t length = entry >> 11;
                run = entry & 31u;
                magnitude = (entry >> 5) & 63u;
                negative = ((window << length) >> 31) != 0;
                position += length + 1;
            } else if (entry == kCoefficientEscape) {
                position += 6;
                Rules::ReadEscape(data, position, run, magnitude, negative);
            } else if (!Intra && p < 0 && (entry == kCoefficientEndOfBlock2 || entry == kCoefficientRun0Level1)) {
                // The first coefficient of a non-intra block: the code 1s.
                run = 0;
                magnitude = 1;
                negative = entry == kCoefficientRun0Level1;
                position += 2;
            } else if (entry == kCoefficientRun0Level1) {
                run = 0;
                magnitude = 1;
                negative = (window & 0x20000000u) != 0;
                position += 3;
            } else if (entry == kCoefficientEndOfBlock2 || entry == kCoefficientEndOfBlock4) {
                position += entry == kCoefficientEndOfBlock2 ? 2 : 4;
                break;
            } else {
                return false;
            }
            p += int32_t(run) + 1;
            if (p > 63)
                return false;
            const int32_t e = Rules::Dequantise(Intra, magnitude, quantiserScale, matrix[p]);
            const int32_t sign = -int32_t(negative);
            const int32_t value = (e ^ sign) - sign;
            coefficients[scan[p]] = int16_t(value);
            parity ^= uint32_t(value);
        }
        if constexpr (Rules::kMismatchControl) {
            if (!(parity & 1u))
                coefficients[63] = int16_t(coefficients[63] ^ 1);
        }
        return true;
    }

    // An intra block: the DC size and differential, the predictor update and
    // element 0 (not weighted, not saturated, kept to 16 bits), then the AC
    // codes with the intra table of the picture.
    [[gnu::always_inline]] static inline bool decodeIntraBlock(const MpegSliceView& v, int32_t& position, int component,
                                                               const uint8_t* matrix, DcState& dc,
                                                               int16_t* coefficients)
    {
        const uint8_t* data = v.data;
        const MpegDcSizeOperands& d = v.tables.dcSizeTables[component];
        const uint32_t window = Peek32(data, position);
        int size;
        const uint32_t prefix = d.sizeByPrefix[window >> 29];
        if (prefix == 9) {
            // The long codes: leading ones, then a zero unless all codeWidth bits are ones.
            const int ones = std::min(std::countl_one(window), int(d.codeWidth));
            size = ones + 1 + int(d.codeWidth & 1);
            position += ones + (ones < d.codeWidth ? 1 : 0);
        } else {
            size = int(prefix);
            position += d.codeLengthBySize[prefix];
        }
        int32_t differential = 0;
        if (size > 0) {
            const uint32_t r = ReadBits(data, position, size);
            differential = (r >> (size - 1)) ? int32_t(r) : int32_t(r) + 1 - (int32_t(1) << size);
        }
        dc.dcPredictor[component] += uint32_t(differential);
        const uint32_t shift = v.flags & MpegSliceFlags::kIntraDcShiftMask;
        const int16_t element0 = int16_t(uint16_t((dc.dcPredictor[component] << shift) + 1024u));
        coefficients[0] = element0;
        const uint16_t* table = v.tables.coefficientTables[(v.flags & MpegSliceFlags::kIntraVlcFormat) ? 1 : 0];
        return DecodeRunLevels<true>(v, position, table, matrix, coefficients, uint32_t(uint16_t(element0)));
    }

    // A coded non-intra block: table [0] and the non-intra matrices, no DC.
    [[gnu::always_inline]] static inline bool decodeNonIntraBlock(const MpegSliceView& v, int32_t& position,
                                                                  const uint8_t* matrix, int16_t* coefficients)
    {
        return DecodeRunLevels<false>(v, position, v.tables.coefficientTables[0], matrix, coefficients, 0);
    }

    // The coefficient activity of a dequantised block: the magnitudes of raster elements 7 to 14.
    [[gnu::always_inline]] static inline int32_t Activity(const int16_t* coefficients)
    {
        int32_t sum = 0;
        for (int i = 7; i <= 14; ++i)
            sum += coefficients[i] < 0 ? -int32_t(coefficients[i]) : int32_t(coefficients[i]);
        return sum;
    }

    // One slice, from the first macroblock_address_increment to the next
    // start code or the first error, for a kind of picture, a window group
    // and with or without the luma overflow map.
    template <MpegSliceKind Kind, int Group, bool LumaMap, class WindowRules>
    [[gnu::always_inline]] static inline uint32_t DecodeSlice(const MpegSliceView& v)
    {
        using Prediction = TMpegPrediction<Form>;
        using Window = TMpegWindowStage<Form, WindowRules, Group>;
        // The plain syntax's P slices also read backward components (into predictors never predicted from),
        // and so do the intra slices of rules that read every vector an intra macroblock carries.
        constexpr bool kIntraEightVectors = requires { requires Rules::kIntraSliceBackwardVectors; };
        constexpr int kComponents =
            Kind == MpegSliceKind::B || Rules::kPlainMotionSyntax || (Kind == MpegSliceKind::S && kIntraEightVectors)
                ? 8
                : 4;
        // An intra macroblock clears the predictors of the directions the slice predicts from.
        constexpr int kIntraResets = Kind == MpegSliceKind::B ? 8 : 4;
        // B pictures are no reference: with a window they reach only the scratch and the window.
        constexpr bool kScratch = Kind == MpegSliceKind::B && Group != int(MpegWindowGroup::None);
        constexpr bool kFrameOnly = Group == int(MpegWindowGroup::UyvyHalf) || Group == int(MpegWindowGroup::PlanarHalf);
        static_assert(!LumaMap || Kind == MpegSliceKind::S, "only intra kernels record the luma overflow map");
        // The geometry records hold the pitches in 16 bits; the callers check them.
        assert(v.lumaPitch >= -32768 && v.lumaPitch <= 32767 && v.chromaPitch >= -32768 && v.chromaPitch <= 32767);

        const uint32_t flags = v.flags;
        const int32_t mbWidth = v.mbWidth;
        const bool frame = (flags & MpegSliceFlags::kFramePicture) != 0;
        const bool bottomField = !frame && (flags & MpegSliceFlags::kStructureBottom);
        const int halfWidth = (flags & MpegSliceFlags::kChromaHalfWidth) ? 1 : 0;
        const int halfHeight = (flags & MpegSliceFlags::kChromaHalfHeight) ? 1 : 0;
        const int blockCount = 12 - 4 * halfWidth - 2 * halfHeight;
        const int32_t rowLines = frame ? 16 : 32;
        const int16_t pitches[2] = {int16_t(v.lumaPitch), int16_t(v.chromaPitch)};
        const uint32_t sameParity = (flags & MpegSliceFlags::kStructureTop) ? 0x44u : 0x11u;
        // The largest first-sample offset a prediction half may use, in signed 32 bits.
        const int32_t windowLimit = int32_t(uint32_t(v.lumaPitch) * uint32_t(16 * v.mbHeight - 15) - 16u);
        const bool splitChroma = !Rules::kPlainMotionSyntax && !frame && halfHeight;

        int32_t position = v.bitOffset;
        int32_t target = (v.sliceVerticalPosition - 1) * mbWidth - 1;
        int32_t current = int32_t(kMpegResultNoMacroblock);
        int32_t mbRow = 0, rowStart = 0;
        DcState dc{{0, 0, 0}, int32_t(kMpegResultNoMacroblock)};
        MotionVectorState<kComponents> vectors{};
        resetMotionPredictors<kComponents>(vectors);
        uint16_t previousMode = 0;
        uint32_t directions = 0;  // bit 0 forward, bit 1 backward
        typename Prediction::Setup setup;
        // Directions whose bottom-field pointers lie one line below the top-field ones, in every plane.
        uint32_t contiguous = 0;
        if constexpr (Kind != MpegSliceKind::S)
            for (int d = 0; d < 2; ++d) {
                bool all = true;
                for (int c = 0; c < 3; ++c) {
                    const uint8_t* top = v.referencePlanes[d][0][c];
                    all = all && top != nullptr && v.referencePlanes[d][1][c] == top + (c ? v.chromaPitch : v.lumaPitch);
                }
                contiguous |= all ? 1u << d : 0u;
            }
        typename Prediction::Area area;
        typename Form::IdctVectors idct;
        Form::LoadIdct(v.tables.idct, idct);

        for (;;) {
            if (current > target) {
                const int32_t increment = DecodeAddressIncrement(v, position, v.macroblockLimit - target);
                if (increment == kIncrementStartCode) {
                    *v.bitOffsetOut = position;
                    return uint32_t(current) | kMpegResultEndedAtStartCode;
                }
                if (increment < 0)
                    return uint32_t(current);
                target += increment;
                if (current == int32_t(kMpegResultNoMacroblock)) {
                    current = target;
                    *v.firstMacroblockAddress = target;
                }
            }
            if (current >= rowStart + mbWidth) {
                mbRow = current / mbWidth;
                rowStart = mbRow * mbWidth;
            }
            const int32_t mbCol = current - rowStart;
            const int32_t origins[2] = {mbCol * 16 + mbRow * v.lumaPitch * rowLines,
                                        mbCol * (halfWidth ? 8 : 16) +
                                            mbRow * v.chromaPitch * (rowLines >> halfHeight)};
            if constexpr (kFrameOnly) {
                if (!frame)
                    return uint32_t(current);
            }

            uint16_t mode;
            uint32_t pattern;
            bool intra;
            if (current < target) {
                // A skipped macroblock: intra slices have none, and in a B slice none
                // may follow an intra macroblock.
                if constexpr (Kind == MpegSliceKind::S)
                    return uint32_t(current);
                if (Kind == MpegSliceKind::B && current == dc.marker)
                    return uint32_t(current);
                mode = uint16_t((previousMode & ~0x7Fu) | (frame ? 0u : 1u << MpegModeBits::kPredictionKindShift));
                if constexpr (Kind == MpegSliceKind::A)
                    directions = 1;
                updateMotionPredictors<Kind>(vectors, mode, true, false, false, sameParity);
                vectors.fieldSelectBits = sameParity;
                pattern = 0;
                intra = false;
                dc.dcPredictor[0] = dc.dcPredictor[1] = dc.dcPredictor[2] = 0;
            } else {
                mode = DecodeMode(v, position);
                if (mode == MpegModeBits::kInvalid)
                    return uint32_t(current);
                if ((mode & MpegModeBits::kQuant) && !DecodeQuantiserScale(v, position))
                    return uint32_t(current);
                // Every macroblock of an intra slice is intra, with its concealment vector when the picture has them.
                if constexpr (Kind == MpegSliceKind::S)
                    mode = uint16_t(mode | MpegModeBits::kIntra);
                intra = (mode & MpegModeBits::kIntra) != 0;
                const bool concealment = intra && (flags & MpegSliceFlags::kConcealmentVectors);
                if constexpr (Kind != MpegSliceKind::S) {
                    if (intra && !concealment)
                        resetMotionPredictors<kIntraResets>(vectors);
                    vectors.fieldSelectBits = 0;
                }
                if constexpr (Kind != MpegSliceKind::S || Rules::kIntraSliceVectors) {
                    if (!decodeMacroblockVectors<kComponents>(v, position, mode, vectors))
                        return uint32_t(current);
                }
                if (intra) {
                    pattern = 0xFFFu;
                } else if (mode & MpegModeBits::kPattern) {
                    const int32_t cbp = DecodeCodedBlockPattern(v, position);
                    if (cbp < 0)
                        return uint32_t(current);
                    pattern = uint32_t(cbp);
                } else {
                    pattern = 0;
                }
                if constexpr (Kind != MpegSliceKind::S) {
                    // P slices predict forward, from a zero vector of the same parity without motion compensation.
                    if (Kind == MpegSliceKind::A && !intra)
                        directions = 1;
                    if (Kind == MpegSliceKind::B && (!intra || Rules::kPlainMotionSyntax))
                        directions = ((mode >> 3) & 1u) | (((mode >> 2) & 1u) << 1);
                    updateMotionPredictors<Kind>(vectors, mode, false, intra, concealment, sameParity);
                    previousMode = mode;
                }
                if (intra) {
                    if (current != dc.marker)
                        dc.dcPredictor[0] = dc.dcPredictor[1] = dc.dcPredictor[2] = 0;
                    dc.marker = current + 1;
                } else {
                    dc.dcPredictor[0] = dc.dcPredictor[1] = dc.dcPredictor[2] = 0;
                }
            }

            *v.macroblockCounter = int32_t(uint32_t(*v.macroblockCounter) + 1u);
            const int32_t address = current++;

            constexpr bool kDetailTest = Group == int(MpegWindowGroup::UyvyFiltered) && Kind != MpegSliceKind::S;
            bool wholeFrame = false;
            bool predicted = false;  // the whole macroblock is in its destination
            if constexpr (Kind != MpegSliceKind::S) {
                if (!intra) {
                    typename Prediction::Motion motion{
                        vectors.pmv, vectors.fieldSelectBits, {vectors.dmv[0], vectors.dmv[1]},
                        int((mode & MpegModeBits::kPredictionKindMask) >> MpegModeBits::kPredictionKindShift),
                        directions};
                    const typename Prediction::Geometry geometry{origins[0], origins[1], v.lumaPitch, v.chromaPitch,
                                                                 windowLimit, halfWidth, halfHeight};
                    if (Rules::kPlainMotionSyntax && motion.kind != 0) {
                        // Either no-prediction bit: the residual alone.
                        setup.predictionPlan = 0;
                        setup.halfSampleLineOffset[0] = v.lumaPitch;
                        setup.halfSampleLineOffset[1] = v.chromaPitch;
                    } else {
                        Prediction::preparePrediction(v, motion, geometry, setup);
                        Prediction::Prefetch(setup, geometry);
                        // The common frame prediction: the whole macroblock at once, its
                        // blocks taking their rows from the area.
                        wholeFrame = !kDetailTest && directions != 0 &&
                                     Prediction::WholeFrame(setup, motion, frame, contiguous);
                        if (wholeFrame && pattern == 0) {
                            // Nothing to decode, so nothing can fail: straight into the destination.
                            uint8_t* planes[3];
                            ptrdiff_t steps[3];
                            for (int c = 0; c < 3; ++c) {
                                if constexpr (kScratch) {
                                    planes[c] = v.macroblockScratch + c * kMpegScratchAreaBytes;
                                    steps[c] = 16;
                                } else {
                                    planes[c] = v.planes[c] + origins[c ? 1 : 0];
                                    steps[c] = pitches[c ? 1 : 0];
                                }
                            }
                            Prediction::PredictWhole(setup, geometry, motion.directions, planes, steps);
                            predicted = true;
                        } else if (wholeFrame) {
                            uint8_t* const planes[3] = {area.planes[0], area.planes[1], area.planes[2]};
                            const ptrdiff_t steps[3] = {16, 16, 16};
                            Prediction::PredictWhole(setup, geometry, motion.directions, planes, steps);
                        }
                    }
                }
            }

            const uint16_t* list = v.blockLists[(mode & MpegModeBits::kSecondList) ? 1 : 0];
            // The filtered packed window's choice: the list's hint, the largest
            // coefficient activity, the detail test of predicted blocks.
            int32_t activity = 0;
            bool detail = false;
            int geometry = 0;
            const uint8_t* matrix = v.weightingMatrices + (intra ? 0 : 128);
            bool overflow = false;
            for (int k = 0; k < (predicted ? 0 : blockCount); ++k) {
                const uint16_t descriptor = list[k];
                if (descriptor & MpegBlockBits::kChromaStart) {
                    // Set, not stepped: a second such bit in a faulty list would index past the two geometries.
                    geometry = 1;
                    matrix = v.weightingMatrices + (intra ? 64 : 192);
                }
                const int component = descriptor & MpegBlockBits::kComponentMask;
                const int rowOffset = (descriptor >> MpegBlockBits::kRowOffsetShift) & MpegBlockBits::kRowOffsetMask;
                const int fieldRows = (descriptor >> MpegBlockBits::kFieldRowsShift) & 1;
                const int right = (descriptor & MpegBlockBits::kRightHalf) ? 8 : 0;
                uint8_t* destination;
                ptrdiff_t rowStep;
                if constexpr (kScratch) {
                    destination = v.macroblockScratch + component * kMpegScratchAreaBytes + rowOffset * 16 + right;
                    rowStep = ptrdiff_t(16) << fieldRows;
                } else {
                    destination = v.planes[component] + origins[geometry] + rowOffset * pitches[geometry] + right;
                    rowStep = ptrdiff_t(pitches[geometry]) * (1 + fieldRows);
                }
                // Only coded blocks touch the coefficients; an intra block has no
                // prediction and a block without coefficients no residual (the
                // detail test alone reads a cleared one).
                const bool coded = intra || ((pattern >> (blockCount - 1 - k)) & 1u) != 0;
                const int16_t* residual = v.coefficients;
                const int16_t* prediction = v.prediction;
                if (coded || (kDetailTest && frame && !detail && !fieldRows))
                    Form::ClearBlock(v.coefficients);
                if (intra) {
                    if (!decodeIntraBlock(v, position, component, matrix, dc, v.coefficients))
                        return uint32_t(current);
                    if constexpr (Group == int(MpegWindowGroup::UyvyFiltered))
                        activity = std::max(activity, Activity(v.coefficients));
                    // The transform stores the block itself.
                    if (LumaMap && k < 4 && !overflow)
                        overflow = Form::InverseDctStoreChecked(v.coefficients, idct, destination, rowStep,
                                                                v.tables.lumaOverflowThreshold);
                    else
                        Form::InverseDctStore(v.coefficients, idct, nullptr, 0, destination, rowStep);
                    continue;
                } else {
                    if constexpr (Kind != MpegSliceKind::S && !kDetailTest) {
                        if (wholeFrame) {
                            if (coded && !decodeNonIntraBlock(v, position, matrix, v.coefficients))
                                return uint32_t(current);
                            const uint8_t* rows = area.planes[component] + rowOffset * 16 + right;
                            const ptrdiff_t rowsStep = ptrdiff_t(16) << fieldRows;
                            if (coded)
                                Form::InverseDctStore(v.coefficients, idct, rows, rowsStep, destination, rowStep);
                            else
                                Form::CopyRows(rows, rowsStep, destination, rowStep);
                            continue;
                        }
                        // Predictions of whole rows go straight to the destination as
                        // bytes, the residual (decoded first, as an error leaves the
                        // block untouched) added there.
                        uint32_t modes[2];
                        Prediction::BlockModes(setup, descriptor, splitChroma, modes);
                        if (Prediction::WholeRows(modes)) {
                            if (coded && !decodeNonIntraBlock(v, position, matrix, v.coefficients))
                                return uint32_t(current);
                            Prediction::PredictBlockBytes(setup, descriptor, pitches[geometry],
                                                          setup.halfSampleLineOffset[geometry], splitChroma, modes,
                                                          destination, rowStep);
                            if (coded)
                                Form::InverseDctStore(v.coefficients, idct, destination, rowStep, destination, rowStep);
                            continue;
                        }
                    }
                    if constexpr (Kind != MpegSliceKind::S)
                        Prediction::predictBlock(setup, descriptor, pitches[geometry],
                                                 setup.halfSampleLineOffset[geometry], splitChroma, v.prediction);
                    if (coded) {
                        if (!decodeNonIntraBlock(v, position, matrix, v.coefficients))
                            return uint32_t(current);
                        if constexpr (Group == int(MpegWindowGroup::UyvyFiltered))
                            activity = std::max(activity, Activity(v.coefficients));
                        Form::inverseDct(v.coefficients, idct);
                    }
                    if constexpr (kDetailTest) {
                        if (frame && !detail && !fieldRows)
                            detail = Form::DetailTest(v.coefficients, v.prediction, v.detailRatios);
                    }
                    if (!coded) {
                        residual = v.prediction;
                        prediction = nullptr;
                    }
                }
                if (LumaMap && k < 4 && !overflow)
                    overflow = Form::ReconstructBlockChecked(residual, prediction, destination, rowStep,
                                                             v.tables.lumaOverflowThreshold);
                else
                    Form::reconstructBlock(residual, prediction, destination, rowStep);
            }
            // checkLumaOverflow ran in the luma blocks' stores; its flag marks the macroblock.
            if (LumaMap && overflow)
                v.lumaOverflowMap[address >> 3] = uint8_t(v.lumaOverflowMap[address >> 3] | (0x80u >> (address & 7)));

            if constexpr (Group != int(MpegWindowGroup::None)) {
                MpegMacroblockLines lines;
                lines.scratch = kScratch;
                lines.firstPictureRow = mbRow == 0;
                if constexpr (kScratch) {
                    for (int c = 0; c < 3; ++c) {
                        lines.plane[c] = v.macroblockScratch + c * kMpegScratchAreaBytes + (bottomField ? 16 : 0);
                        lines.step[c] = frame ? 16 : 32;
                    }
                } else {
                    lines.plane[0] = v.planes[0] + origins[0] + (bottomField ? v.lumaPitch : 0);
                    lines.step[0] = ptrdiff_t(v.lumaPitch) * (frame ? 1 : 2);
                    for (int c = 1; c < 3; ++c) {
                        lines.plane[c] = v.planes[c] + origins[1] + (bottomField ? v.chromaPitch : 0);
                        lines.step[c] = ptrdiff_t(v.chromaPitch) * (frame ? 1 : 2);
                    }
                }
                if constexpr (Group == int(MpegWindowGroup::UyvyFiltered)) {
                    const bool filter = (list[blockCount] & MpegBlockBits::kFilterHint) ||
                                        int64_t(4) * activity > int64_t(v.activityThreshold) || detail;
                    Window::CopyUyvyFiltered(v, flags, mbRow, mbCol, lines, filter);
                } else if constexpr (Group == int(MpegWindowGroup::PlanarFiltered)) {
                    Window::CopyPlanarFiltered(v, flags, mbRow, mbCol, lines);
                } else {
                    Window::Copy(v, flags, mbRow, mbCol, lines);
                }
            }
        }
    }
};
