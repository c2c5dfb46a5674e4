#pragma once

#include "portable-core/decoderkernels/h264common/H2BackRecords.h"
#include "tests/support/GuardedMemory.h"

#include <cstdint>
#include <random>

// A picture plane for the interpolation kernels: 64 rows of 64 bytes, the
// picture 32 samples wide between margins of 16, filling exactly one page
// between two guard pages, so a read above the first row or below the last
// one faults.
class H2LowpassTestPlane {
public:
    static constexpr int kStride = 64;
    static constexpr int kMargin = 16;
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 64;

    H2LowpassTestPlane() : mMemory(kStride * kHeight) {}

    uint8_t* Row(int y) const { return mMemory.Begin() + y * kStride + kMargin; }
    uint8_t At(int x, int y) const { return Row(y)[x]; }
    // The sample at Clip3 of both coordinates, as the standard's reference
    // sample array is read.
    int Clamped(int x, int y) const
    {
        x = x < 0 ? 0 : (x > kWidth - 1 ? kWidth - 1 : x);
        y = y < 0 ? 0 : (y > kHeight - 1 ? kHeight - 1 : y);
        return At(x, y);
    }
    void FillRandom(std::mt19937& random)
    {
        for (int i = 0; i < kStride * kHeight; ++i)
            mMemory.Begin()[i] = uint8_t(random());
    }
    template <class F>
    void Fill(F sample)
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = -kMargin; x < kWidth + kMargin; ++x)
                Row(y)[x] = uint8_t(sample(x, y));
    }

private:
    GuardedMemory mMemory;
};

// The edge fields of a control word for a block whose window starts at
// column x0 and whose first row is picture row y0, reading `columns` window
// columns (16-byte window: 13 luma, 9 chroma) and block rows from `above` to
// `rows` + `below` - 1; the pointer row for the vertical rule comes back in
// pointerRow. Top and bottom values follow the vertical rule's constants
// (luma 32 and -16, chroma 16 and -8).
struct H2LowpassEdgeFields {
    uint32_t bits = 0;  // bits 10-31 of the control word
    int pointerRow = 0;
    bool horizontal = false;  // the block needs the edge flag
};

inline H2LowpassEdgeFields H2LowpassMakeEdgeFields(int x0, int y0, int columns, int above, int rowsBelow,
                                                   bool luma, int windowWidth)
{
    H2LowpassEdgeFields fields;
    const int top = luma ? 32 : 16;
    const int bottom = luma ? -16 : -8;
    const int noClamp = luma ? 34 : 16;
    int v = noClamp;
    fields.pointerRow = y0;
    if (y0 - above < 0) {
        v = top + y0;
        fields.pointerRow = y0 < 0 ? 0 : y0;
    } else if (y0 + rowsBelow > H2LowpassTestPlane::kHeight - 1) {
        v = bottom - (H2LowpassTestPlane::kHeight - 1 - y0);
        fields.pointerRow = y0 > H2LowpassTestPlane::kHeight - 1 ? H2LowpassTestPlane::kHeight - 1 : y0;
    }
    uint32_t bits = uint32_t(uint16_t(int16_t(v))) << 16;
    if (x0 < 0) {
        bits |= kH2BackInfoEdge | (uint32_t(-x0) << 12);
        fields.horizontal = true;
    } else if (x0 + columns - 1 > H2LowpassTestPlane::kWidth - 1) {
        bits |= kH2BackInfoEdge | kH2BackInfoEdgeRight | (uint32_t(H2LowpassTestPlane::kWidth - 1 - x0) << 12);
        fields.horizontal = true;
    } else {
        // Fields that change no byte: right edge at the window's last column.
        bits |= kH2BackInfoEdgeRight | (uint32_t(windowWidth - 1) << 12);
    }
    fields.bits = bits;
    return fields;
}
