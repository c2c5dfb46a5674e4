/*
 * Gathers the source rows of Cb, then of Cr, into a small window and computes rows of eight
 * samples from it with bilinear weights in eighths. The record's chroma word supplies the
 * fractions and row count, and feeds the edge helpers that choose source columns and row steps.
 */
#pragma once

#include "portable-core/decoderkernels/h264back/H2LowpassEdgeRules.h"
#include "portable-core/decoderkernels/h264common/H2BackRecords.h"

#include <cstdint>

// The scalar reference of the chroma interpolation kernels. Index 0 copies
// (at most 8 rows), 1 filters horizontally, 2 vertically, 3 both; Cb rows go
// to dst, Cr rows to dst + 256, and both planes share the edge fields.
template <int Index, H2LowpassEdge Edge>
uint8_t* H2LowpassChromaScalar(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    constexpr bool kHorizontal = (Index & 1) != 0;
    constexpr bool kVertical = (Index & 2) != 0;
    constexpr int kWidth = kHorizontal ? 16 : 8;

    const uint32_t info = record->mChromaWord;
    const int code = int((info >> 8) & 3);
    static constexpr int kRows[2][4] = {{2, 4, 8, 16}, {2, 4, 8, 8}};  // the copy stops at 8
    const int rows = kRows[Index == 0][code];
    // Vertical filtering also reads the row below the last output row, so 16 rows fill all 17
    // window rows.
    const int count = kVertical ? rows + 1 : rows;
    const int x = int(info & 7);
    const int y = int((info >> 3) & 7);
    const int32_t base = H2LowpassVerticalBase(info, kH2LowpassChromaBias, kH2LowpassChromaTop);

    const uint8_t* planes[2] = {record->mCbSrc, record->mCrSrc};
    for (int p = 0; p < 2; ++p) {
        uint8_t window[17][16];
        const uint8_t* row = planes[p];
        for (int k = 0; k < count; ++k) {
            for (int i = 0; i < kWidth; ++i) {
                const int from = Edge == H2LowpassEdge::Plain ? i : H2LowpassEdgeSource(i, info, kWidth);
                window[k][i] = row[from];
            }
            // No step follows the last row, so the pointer stays on a row that was read.
            if (k + 1 < count)
                row += H2LowpassRowStep(base, k, stride);
        }
        uint8_t* out = dst + 256 * p;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 8; ++c) {
                const int a = window[r][c];
                int value = a;
                if constexpr (Index == 1) {
                    value = ((8 - x) * a + x * window[r][c + 1] + 4) >> 3;
                } else if constexpr (Index == 2) {
                    value = ((8 - y) * a + y * window[r + 1][c] + 4) >> 3;
                } else if constexpr (Index == 3) {
                    // The four weights sum to 64: x = 2, y = 4 gives 24, 8, 24, 8. Four samples of
                    // 255 yield 16352 >> 6 = 255, so no clamp is needed.
                    value = ((8 - x) * (8 - y) * a + x * (8 - y) * window[r][c + 1] + (8 - x) * y * window[r + 1][c] +
                             x * y * window[r + 1][c + 1] + 32) >> 6;
                }
                out[8 * r + c] = uint8_t(value);
            }
        }
    }
    // Advances past the Cb rows only; the matching Cr position is 256 bytes further.
    return dst + 8 * rows;
}
