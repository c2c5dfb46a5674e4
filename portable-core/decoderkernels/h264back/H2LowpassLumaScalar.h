/*
 * Predicts an 8-wide luma block of 4, 8, 16 or 32 rows from a reference picture in plain integer
 * arithmetic. The record supplies the source pointer and an info word holding the height code and
 * both edge positions. Source rows are first copied into a local window with edge bytes already
 * repeated, so the filter lambdas index it without edge checks. Output rows are packed 8 bytes
 * apart, and the returned pointer is where the next block would start.
 */
#pragma once

#include "portable-core/decoderkernels/h264back/H2LowpassEdgeRules.h"
#include "portable-core/decoderkernels/h264common/H2BackRecords.h"

#include <cstdint>

// The scalar reference of the luma interpolation kernels, one instance per
// quarter-sample position and edge set. It gathers the window rows through
// both edge rules, then evaluates the position's sample row by row; half
// samples and first-pass sums are 16-bit, the centre sample's second pass
// 32-bit.
template <int XFrac, int YFrac, H2LowpassEdge Edge>
uint8_t* H2LowpassLumaScalar(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    constexpr int kWidth = XFrac == 0 ? 8 : 16;
    // The six horizontal taps start two columns left of G, so the source pointer addresses that
    // column whenever XFrac is not 0.
    constexpr int kOrigin = XFrac == 0 ? 0 : 2;  // window column of G
    constexpr bool kVertical = YFrac != 0;
    constexpr int kFirst = kVertical ? -2 : 0;

    const uint32_t info = record->mLumaWord;
    const int rows = 4 << ((info >> 8) & 3);
    const int count = kVertical ? rows + 5 : rows;
    const int32_t base = H2LowpassVerticalBase(info, kH2LowpassLumaBias, kH2LowpassLumaTop);

    // 37 rows is the tallest case: 32 block rows plus two above and three below for the vertical
    // taps.
    uint8_t window[37][16];
    const uint8_t* row = record->mLumaSrc;
    if constexpr (kVertical) {
        // Backs up by the same steps the loop below takes first, so block row 0 lands on mLumaSrc
        // again. With v = 30 the steps for j = -2 to 1 are 0, so block rows -2 to 2 all read one
        // source row.
        row -= H2LowpassRowStep(base, -1, stride);
        row -= H2LowpassRowStep(base, -2, stride);
    }
    for (int k = 0; k < count; ++k) {
        for (int i = 0; i < kWidth; ++i) {
            const int from = Edge == H2LowpassEdge::Plain ? i : H2LowpassEdgeSource(i, info, kWidth);
            window[k][i] = row[from];
        }
        // With v = -20 the base is -4: the step after block row 3 is the last nonzero one, and row
        // 4 repeats from there on.
        if (k + 1 < count)
            row += H2LowpassRowStep(base, kFirst + k, stride);
    }

    // Samples by block row (from kFirst) and window column.
    auto at = [&](int r, int col) -> int { return window[r - kFirst][col]; };
    auto clip = [](int x) -> int { return x < 0 ? 0 : (x > 255 ? 255 : x); };
    auto tap6 = [](int a, int b, int c, int d, int e, int f) -> int16_t {
        // Pixel inputs give -2550 to 10710, which fits 16 bits.
        return int16_t(a - 5 * b + 20 * c + 20 * d - 5 * e + f);
    };
    // First-pass sums: horizontal at (r, c), vertical at (r, window column).
    auto b1 = [&](int r, int c) -> int16_t {
        return tap6(at(r, c), at(r, c + 1), at(r, c + 2), at(r, c + 3), at(r, c + 4), at(r, c + 5));
    };
    auto h1 = [&](int r, int col) -> int16_t {
        return tap6(at(r - 2, col), at(r - 1, col), at(r, col), at(r + 1, col), at(r + 2, col), at(r + 3, col));
    };
    auto half = [&](int16_t sum) -> int { return clip(int16_t(sum + 16) >> 5); };
    auto centre = [&](int r, int c) -> int {
        // Weighted row sums can reach 475320, hence 32 bits. Both passes scale by 32: flat 100
        // gives 3200, then 102400, and (102400 + 512) >> 10 is 100.
        const int32_t sum = int32_t(b1(r - 2, c)) - 5 * int32_t(b1(r - 1, c)) + 20 * int32_t(b1(r, c)) +
                            20 * int32_t(b1(r + 1, c)) - 5 * int32_t(b1(r + 2, c)) + int32_t(b1(r + 3, c));
        return clip((sum + 512) >> 10);
    };
    // Halves round up, so 3 and 4 give 4.
    auto avg = [](int a, int b) -> int { return (a + b + 1) >> 1; };

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 8; ++c) {
            // Positions with XFrac 2 use no G column.
            [[maybe_unused]] const int g = kOrigin + c;
            int out = 0;
            if constexpr (XFrac == 0 && YFrac == 0)
                out = at(r, g);
            else if constexpr (XFrac == 1 && YFrac == 0)
                out = avg(at(r, g), half(b1(r, c)));
            else if constexpr (XFrac == 2 && YFrac == 0)
                out = half(b1(r, c));
            else if constexpr (XFrac == 3 && YFrac == 0)
                out = avg(at(r, g + 1), half(b1(r, c)));
            else if constexpr (XFrac == 0 && YFrac == 1)
                out = avg(at(r, g), half(h1(r, g)));
            else if constexpr (XFrac == 0 && YFrac == 2)
                out = half(h1(r, g));
            else if constexpr (XFrac == 0 && YFrac == 3)
                out = avg(at(r + 1, g), half(h1(r, g)));
            else if constexpr (XFrac == 1 && YFrac == 1)
                out = avg(half(b1(r, c)), half(h1(r, g)));
            else if constexpr (XFrac == 3 && YFrac == 1)
                out = avg(half(b1(r, c)), half(h1(r, g + 1)));
            else if constexpr (XFrac == 1 && YFrac == 3)
                out = avg(half(h1(r, g)), half(b1(r + 1, c)));
            else if constexpr (XFrac == 3 && YFrac == 3)
                out = avg(half(h1(r, g + 1)), half(b1(r + 1, c)));
            else if constexpr (XFrac == 2 && YFrac == 1)
                out = avg(half(b1(r, c)), centre(r, c));
            else if constexpr (XFrac == 2 && YFrac == 2)
                out = centre(r, c);
            else if constexpr (XFrac == 2 && YFrac == 3)
                out = avg(centre(r, c), half(b1(r + 1, c)));
            else if constexpr (XFrac == 1 && YFrac == 2)
                out = avg(half(h1(r, g)), centre(r, c));
            else if constexpr (XFrac == 3 && YFrac == 2)
                out = avg(centre(r, c), half(h1(r, g + 1)));
            dst[8 * r + c] = uint8_t(out);
        }
    }
    return dst + 8 * rows;
}
