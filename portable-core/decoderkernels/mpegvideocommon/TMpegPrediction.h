#pragma once

#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

#include <cstddef>
#include <cstdint>

// Motion-compensated prediction of the P and B slice kernels: once per
// non-intra macroblock the vectors, field selections and prediction kind
// become four source triples (prediction p, half h), a plan of 4-bit modes
// (bit 2 present, bit 1 horizontal, bit 0 vertical half sample) and the
// vertical interpolation distance; then each block's prediction is built
// from them. Form gives the row arithmetic at one CPU level.
template <class Form>
struct TMpegPrediction {
    struct Setup {
        const uint8_t* predictionSources[4][3];  // [2p + h][plane]
        uint32_t predictionPlan;                 // 0: no prediction
        int32_t halfSampleLineOffset[2];         // luma, chroma: the sample below for vertical interpolation
    };

    // The motion a macroblock predicts with: vectors k = 4s + 2r + t in half
    // samples (vertical members of field vectors in frame pictures doubled),
    // field selections at bit 4s + 2r, the dual-prime dmvectors of the first
    // forward vector.
    struct Motion {
        const int32_t* pmv;
        uint32_t fieldSelectBits;
        int32_t dmv[2];
        int kind;          // 0 frame, 1 field, 2 dual prime, 3 16x8
        uint32_t directions;  // bit 0 forward, bit 1 backward
    };

    // Toward zero.
    [[gnu::always_inline]] static inline int32_t HalveTowardZero(int32_t v) { return v < 0 ? (v + 1) >> 1 : v >> 1; }

    // The standard's v x m / 2 rounded half away from zero.
    [[gnu::always_inline]] static inline int32_t Scale(int32_t v, int32_t m)
    {
        return v >= 0 ? (v * m + 1) >> 1 : (v * m) >> 1;
    }

    // The opposite-parity vectors of dual prime: in a frame picture [0] the
    // top field from the bottom reference field and [1] the bottom field from
    // the top one; in a field picture [0] alone. Field-line half samples.
    [[gnu::always_inline]] static inline void deriveDualPrimeVectors(const MpegSliceView& v, const Motion& m,
                                                                     int32_t out[2][2])
    {
        const bool frame = (v.flags & MpegSliceFlags::kFramePicture) != 0;
        const int32_t x = m.pmv[0];
        const int32_t y = frame ? m.pmv[1] >> 1 : m.pmv[1];
        if (frame) {
            const bool tff = (v.flags & MpegSliceFlags::kTopFieldFirst) != 0;
            const int32_t m0 = tff ? 1 : 3, m1 = tff ? 3 : 1;
            out[0][0] = Scale(x, m0) + m.dmv[0];
            out[0][1] = Scale(y, m0) - 1 + m.dmv[1];
            out[1][0] = Scale(x, m1) + m.dmv[0];
            out[1][1] = Scale(y, m1) + 1 + m.dmv[1];
        } else {
            const int32_t e = (v.flags & MpegSliceFlags::kStructureBottom) ? 1 : -1;
            out[0][0] = Scale(x, 1) + m.dmv[0];
            out[0][1] = Scale(y, 1) + e + m.dmv[1];
            out[1][0] = out[1][1] = 0;
        }
    }

    struct Geometry {
        int32_t lumaOrigin;
        int32_t chromaOrigin;
        int32_t lumaPitch;
        int32_t chromaPitch;
        int32_t windowLimit;  // L: the largest first-sample offset a half may use
        int halfWidth, halfHeight;
    };

    // One half of one prediction from a reference field (or frame) pointer
    // triple with vector (x, y); lineScale 1 counts frame lines, 2 field
    // lines. False when the window test fails; nothing is written then.
    [[gnu::always_inline]] static inline bool FormHalf(Setup& s, const Geometry& g, const uint8_t* const* reference,
                                                       int p, int h, int32_t x, int32_t y, int lineScale, bool test)
    {
        const int32_t lumaOffset = g.lumaOrigin + (x >> 1) + (y >> 1) * g.lumaPitch * lineScale;
        if (test && (lumaOffset < 0 || lumaOffset > g.windowLimit))
            return false;
        const int32_t cx = g.halfWidth ? HalveTowardZero(x) : x;
        const int32_t cy = g.halfHeight ? HalveTowardZero(y) : y;
        const int32_t chromaOffset =
            g.chromaOrigin + (cx >> 1) + (cy >> 1) * g.chromaPitch * lineScale;
        s.predictionSources[2 * p + h][0] = reference[0] + lumaOffset;
        s.predictionSources[2 * p + h][1] = reference[1] + chromaOffset;
        s.predictionSources[2 * p + h][2] = reference[2] + chromaOffset;
        const uint32_t lumaMode = 4u + 2u * uint32_t(x & 1) + uint32_t(y & 1);
        const uint32_t chromaMode = 4u + 2u * uint32_t(cx & 1) + uint32_t(cy & 1);
        s.predictionPlan |= (lumaMode << (16 * p + 4 * h)) | (chromaMode << (16 * p + 8 + 4 * h));
        return true;
    }

    // Half 1 of a field picture's prediction as half 0 moved down eight field
    // lines (sixteen plane lines of luma; eight or sixteen of chroma).
    [[gnu::always_inline]] static inline void CopyHalfDown(Setup& s, const Geometry& g, int p)
    {
        const int32_t chromaDown = (g.halfHeight ? 8 : 16) * g.chromaPitch;
        s.predictionSources[2 * p + 1][0] = s.predictionSources[2 * p][0] + 16 * g.lumaPitch;
        s.predictionSources[2 * p + 1][1] = s.predictionSources[2 * p][1] + chromaDown;
        s.predictionSources[2 * p + 1][2] = s.predictionSources[2 * p][2] + chromaDown;
        const uint32_t luma = (s.predictionPlan >> (16 * p)) & 0xFu;
        const uint32_t chroma = (s.predictionPlan >> (16 * p + 8)) & 0xFu;
        s.predictionPlan |= (luma << (16 * p + 4)) | (chroma << (16 * p + 12));
    }

    // Asks for the lines of every half the plan will read, in the
    // macroblock four to the right: where the next macroblocks of the row,
    // moving alike, will read while this one is predicted from lines that
    // the previous ones asked for.
    [[gnu::always_inline]] static inline void Prefetch(const Setup& s, const Geometry& g)
    {
        for (int source = 0; source < 4; ++source) {
            const int p = source >> 1, h = source & 1;
            if (!(s.predictionPlan & (0x4u << (16 * p + 4 * h))))
                continue;
            const ptrdiff_t lumaStep = 2 * ptrdiff_t(g.lumaPitch), chromaStep = 2 * ptrdiff_t(g.chromaPitch);
            for (int line = 0; line < 8; ++line)
                __builtin_prefetch(s.predictionSources[source][0] + line * lumaStep + 64);
            for (int line = 0; line < 4; ++line) {
                __builtin_prefetch(s.predictionSources[source][1] + line * chromaStep + 32);
                __builtin_prefetch(s.predictionSources[source][2] + line * chromaStep + 32);
            }
        }
    }

    // The sources, plan and interpolation distances of a non-intra macroblock.
    [[gnu::always_inline]] static inline void preparePrediction(const MpegSliceView& v, const Motion& m,
                                                                const Geometry& g, Setup& s)
    {
        const bool frame = (v.flags & MpegSliceFlags::kFramePicture) != 0;
        s.predictionPlan = 0;
        s.halfSampleLineOffset[0] = m.kind == 0 ? g.lumaPitch : 2 * g.lumaPitch;
        s.halfSampleLineOffset[1] = m.kind == 0 ? g.chromaPitch : 2 * g.chromaPitch;
        if (m.kind == 2) {
            PrepareDualPrime(v, m, g, s, frame);
            return;
        }
        for (int d = 0; d < 2; ++d) {
            if (!(m.directions & (1u << d)))
                continue;
            const uint8_t* const(*reference)[3] = v.referencePlanes[d];
            const int32_t* pmv = m.pmv + 4 * d;
            const int sel0 = int((m.fieldSelectBits >> (4 * d)) & 1u);
            const int sel1 = int((m.fieldSelectBits >> (4 * d + 2)) & 1u);
            if (m.kind == 0) {
                // Frame prediction: even lines through the top-field pointers, odd
                // lines through the bottom-field ones; one test for both.
                if (FormHalf(s, g, reference[0], d, 0, pmv[0], pmv[1], 1, true))
                    FormHalf(s, g, reference[1], d, 1, pmv[0], pmv[1], 1, false);
            } else if (frame) {
                // Field prediction in a frame picture: a vector per field of lines.
                FormHalf(s, g, reference[sel0], d, 0, pmv[0], pmv[1] >> 1, 2, true);
                FormHalf(s, g, reference[sel1], d, 1, pmv[2], pmv[3] >> 1, 2, true);
            } else if (m.kind == 1) {
                if (FormHalf(s, g, reference[sel0], d, 0, pmv[0], pmv[1], 2, true))
                    CopyHalfDown(s, g, d);
            } else {
                // 16x8: the lower half from the second vector, its chroma vector
                // derived from y_1 and moved down as the lower half's lines are.
                FormHalf(s, g, reference[sel0], d, 0, pmv[0], pmv[1], 2, true);
                FormHalf(s, g, reference[sel1], d, 1, pmv[2], pmv[3] + 16, 2, true);
                if (g.halfHeight && (s.predictionPlan & (0xFu << (16 * d + 4)))) {
                    const int32_t cx = g.halfWidth ? HalveTowardZero(pmv[2]) : pmv[2];
                    const int32_t cy = HalveTowardZero(pmv[3]);
                    const int32_t chromaOffset =
                        g.chromaOrigin + (cx >> 1) + (cy >> 1) * 2 * g.chromaPitch + 8 * g.chromaPitch;
                    s.predictionSources[2 * d + 1][1] = reference[sel1][1] + chromaOffset;
                    s.predictionSources[2 * d + 1][2] = reference[sel1][2] + chromaOffset;
                    const uint32_t chromaMode = 4u + 2u * uint32_t(cx & 1) + uint32_t(cy & 1);
                    s.predictionPlan = (s.predictionPlan & ~(0xFu << (16 * d + 12))) | (chromaMode << (16 * d + 12));
                }
            }
        }
    }

    [[gnu::always_inline]] static inline void PrepareDualPrime(const MpegSliceView& v, const Motion& m,
                                                               const Geometry& g, Setup& s, bool frame)
    {
        const uint8_t* const(*reference)[3] = v.referencePlanes[0];
        int32_t derived[2][2];
        deriveDualPrimeVectors(v, m, derived);
        const int32_t x = m.pmv[0];
        if (frame) {
            const int32_t y = m.pmv[1] >> 1;
            if (!FormHalf(s, g, reference[0], 0, 0, x, y, 2, true))
                return;
            FormHalf(s, g, reference[1], 0, 1, x, y, 2, false);
            FormHalf(s, g, reference[1], 1, 0, derived[0][0], derived[0][1], 2, true);
            FormHalf(s, g, reference[0], 1, 1, derived[1][0], derived[1][1], 2, true);
        } else {
            const int same = (v.flags & MpegSliceFlags::kStructureBottom) ? 1 : 0;
            if (!FormHalf(s, g, reference[same], 0, 0, x, m.pmv[1], 2, true))
                return;
            CopyHalfDown(s, g, 0);
            if (FormHalf(s, g, reference[1 - same], 1, 0, derived[0][0], derived[0][1], 2, true))
                CopyHalfDown(s, g, 1);
        }
    }

    // A macroblock's prediction as bytes, luma 16 x 16 and each chroma plane
    // its width by its lines, rows 16 bytes apart; blocks read their rows.
    struct alignas(16) Area {
        uint8_t planes[3][256];
    };

    // Whether the macroblock is a frame prediction of a frame picture whose
    // every direction has both halves (the window test passed), each
    // direction's bottom-field pointers one line below its top-field ones
    // (contiguous, from the slice's references): then both halves are the
    // frame lines of one source, and the whole area can be predicted at once.
    [[gnu::always_inline]] static inline bool WholeFrame(const Setup& s, const Motion& m, bool framePicture,
                                                         uint32_t contiguous)
    {
        if (!framePicture || m.kind != 0 || (m.directions & ~contiguous) != 0)
            return false;
        for (int d = 0; d < 2; ++d)
            if ((m.directions >> d) & 1u)
                if (((s.predictionPlan >> (16 * d)) & 0x4444u) != 0x4444u)
                    return false;
        return true;
    }

    // The prediction of a WholeFrame macroblock into each plane's rows,
    // steps[c] apart (the area, or the destination of a macroblock without
    // coefficients): the first direction stored, the second byte-averaged
    // with it (as the 16-bit sums and their average).
    [[gnu::always_inline]] static inline void PredictWhole(const Setup& s, const Geometry& g, uint32_t directions,
                                                           uint8_t* const (&planes)[3], const ptrdiff_t (&steps)[3])
    {
        const bool average = directions == 3u;
        const int chromaWidth = g.halfWidth ? 8 : 16, chromaRows = g.halfHeight ? 8 : 16;
        for (int d = 0; d < 2; ++d) {
            if (!((directions >> d) & 1u))
                continue;
            const bool second = average && d == 1;
            const uint32_t lumaMode = (s.predictionPlan >> (16 * d)) & 0xFu,
                           chromaMode = (s.predictionPlan >> (16 * d + 8)) & 0xFu;
            Form::PredictArea(s.predictionSources[2 * d][0], g.lumaPitch, g.lumaPitch, lumaMode, planes[0], steps[0],
                              16, 16, second);
            for (int c = 1; c < 3; ++c)
                Form::PredictArea(s.predictionSources[2 * d][c], g.chromaPitch, g.chromaPitch, chromaMode, planes[c],
                                  steps[c], chromaRows, chromaWidth, second);
        }
    }

    // The mode byte of each prediction for one block: two nibbles, half 0 and
    // half 1 (both the block's own half for field rows of an unsplit block).
    [[gnu::always_inline]] static inline void BlockModes(const Setup& s, uint16_t descriptor, bool splitChroma,
                                                         uint32_t (&bytes)[2])
    {
        const bool chromaPrediction = (descriptor & MpegBlockBits::kChromaPrediction) != 0;
        const bool fieldRows = (descriptor & MpegBlockBits::kFieldRows) != 0;
        const bool split = fieldRows && splitChroma && chromaPrediction;
        const int lower = (descriptor & MpegBlockBits::kLowerHalf) ? 1 : 0;
        for (int p = 0; p < 2; ++p) {
            uint32_t b = (s.predictionPlan >> (16 * p + (chromaPrediction ? 8 : 0))) & 0xFFu;
            if (fieldRows && !split) {
                const uint32_t nibble = (b >> (4 * lower)) & 0xFu;
                b = nibble | (nibble << 4);
            }
            bytes[p] = b;
        }
    }

    // Whether every prediction of the block covers all of its rows or none:
    // then the 16-bit sums never exceed 255 before the average, and the
    // prediction can be built in bytes, the average of two being the byte
    // average, with the same values.
    [[gnu::always_inline]] static inline bool WholeRows(const uint32_t (&bytes)[2])
    {
        const uint32_t a = bytes[0] & 0x44u, b = bytes[1] & 0x44u;
        return (a == 0 || a == 0x44u) && (b == 0 || b == 0x44u);
    }

    // Calls row(source, rows, firstRow, rowStride, p, mode) for each half of
    // each prediction the block reads, rows counted in the block's rows.
    template <class Rows>
    [[gnu::always_inline]] static inline void ForEachHalf(const Setup& s, uint16_t descriptor, int32_t pitch,
                                                          bool splitChroma, const uint32_t (&bytes)[2], Rows&& row)
    {
        const bool chromaPrediction = (descriptor & MpegBlockBits::kChromaPrediction) != 0;
        const int component = descriptor & MpegBlockBits::kComponentMask;
        const bool fieldRows = (descriptor & MpegBlockBits::kFieldRows) != 0;
        const bool split = fieldRows && splitChroma && chromaPrediction;
        const int lower = (descriptor & MpegBlockBits::kLowerHalf) ? 1 : 0;
        const int32_t right = (descriptor & MpegBlockBits::kRightHalf) ? 8 : 0;
        const int rowOffset = (descriptor >> MpegBlockBits::kRowOffsetShift) & MpegBlockBits::kRowOffsetMask;
        for (int p = 0; p < 2; ++p)
            for (int h = 0; h < 2; ++h) {
                const uint32_t mode = (bytes[p] >> (4 * h)) & 0xFu;
                if (!(mode & 4u))
                    continue;
                if (split)
                    row(s.predictionSources[2 * p + h][component] + right, 4, 4 * h, 1, p, mode);
                else if (fieldRows) {
                    if (h == 1)
                        continue;  // both nibbles name the same half
                    row(s.predictionSources[2 * p + lower][component] + right, 8, 0, 1, p, mode);
                } else
                    row(s.predictionSources[2 * p + h][component] + rowOffset * ptrdiff_t(pitch) + right, 4, h, 2, p,
                        mode);
            }
    }

    // The prediction of one block into v.prediction (64 int16, rows of eight).
    // splitChroma: a field picture's vertically halved chroma block, whose
    // rows 0-3 come from half 0 and rows 4-7 from half 1.
    [[gnu::always_inline]] static inline void predictBlock(const Setup& s, uint16_t descriptor, int32_t pitch,
                                                           int32_t halfSampleLineOffset, bool splitChroma,
                                                           int16_t* prediction)
    {
        uint32_t bytes[2];
        BlockModes(s, descriptor, splitChroma, bytes);
        // When the first prediction covers every row it is stored, not added to a cleared block.
        const bool covered = (bytes[0] & 0x44u) == 0x44u;
        if (!covered)
            Form::ClearBlock(prediction);
        const ptrdiff_t twoLines = 2 * ptrdiff_t(pitch);
        ForEachHalf(s, descriptor, pitch, splitChroma, bytes,
                    [&](const uint8_t* source, int rows, int firstRow, int rowStride, int p, uint32_t mode) {
                        Form::PredictRows(source, twoLines, halfSampleLineOffset, mode, prediction + 8 * firstRow, rows,
                                          8 * rowStride, p == 1 || !covered);
                    });
        if ((bytes[0] & 4u) && (bytes[1] & 4u))
            Form::AveragePrediction(prediction);
    }

    // The same prediction of a block whose predictions cover whole rows
    // (WholeRows) in bytes, straight into eight rows of eight rowStep apart.
    [[gnu::always_inline]] static inline void PredictBlockBytes(const Setup& s, uint16_t descriptor, int32_t pitch,
                                                                int32_t halfSampleLineOffset, bool splitChroma,
                                                                const uint32_t (&bytes)[2], uint8_t* destination,
                                                                ptrdiff_t rowStep)
    {
        if (!(bytes[0] & 4u) && !(bytes[1] & 4u)) {
            Form::ClearRows(destination, rowStep);
            return;
        }
        const bool average = (bytes[0] & 4u) != 0;
        const ptrdiff_t twoLines = 2 * ptrdiff_t(pitch);
        ForEachHalf(s, descriptor, pitch, splitChroma, bytes,
                    [&](const uint8_t* source, int rows, int firstRow, int rowStride, int p, uint32_t mode) {
                        Form::PredictRowBytes(source, twoLines, halfSampleLineOffset, mode,
                                              destination + firstRow * rowStep, rows, rowStride * rowStep,
                                              p == 1 && average);
                    });
    }
};
