#pragma once

#include <cstdint>

// The row layer of the colour-matrix kernels (YUV to 32-bit RGB, 32-bit RGB
// to YUV or to another byte order, with a matrix or the fixed BT.601 one),
// of the 32-bit RGB to 4:2:0 and tiled kernels and of the semi-planar
// deinterlace: one scalar reference and one variant per instruction-set
// level, each in its own file built for that level, all with the same
// signatures and byte-identical results. A SIMD row converts the whole
// blocks it holds and answers how many source columns that was (always
// even); the kernel finishes the row with the reference.

// A matrix as the rows apply it, prepared once per call. Input slot p enters
// output slot q with mM[p][q]; the constant slot's products are folded into
// mK (it is fed with 1.0, whatever the pixels hold), and an output slot that
// carries a fixed byte has no products and that byte in mK.
//
// Per output slot: S = 2 x (sum over p of mulhi(b_p << mInputShift, mM[p][q])
// + mK[q]), with saturating sums, and the byte is clamp(S >> mOutputShift).
struct QVRowMatrix {
    int16_t mM[4][4] = {};
    int16_t mK[4] = {};
    int32_t mInputShift = 7;
    int32_t mOutputShift = 5;
    // Which input slot is the constant and which output slot is fixed (-1
    // for none), so that the variants can skip their products.
    int32_t mConstantSlot = 3;
    int32_t mFixedSlot = -1;
    uint8_t mFixedByte = 0;
};

// Builds the row matrix of a 16-value MulHigh matrix (row p = input slot p).
// constantSlot: the input slot fed with 1.0 (its bytes are never read; 0 or
// 3, where a 32-bit pixel keeps its alpha byte);
// fixedSlot: an output slot that gets fixedByte instead of its column (-1
// for none).
QVRowMatrix MakeRowMatrix(const int16_t* matrix, int constantSlot, int inputShift, int outputShift, int fixedSlot,
                          uint8_t fixedByte);

// One row of YUV to 32-bit RGB: slot 0 from the luma row, slots 1 and 2 from
// the chroma rows (one sample per 2 pixels, or per pixel), each chroma
// sample chromaStep bytes from the last. With a step of 2, c2 is c1 + 1.
struct QVToRGB32RowArgs {
    const uint8_t* luma = nullptr;
    const uint8_t* c1 = nullptr;
    const uint8_t* c2 = nullptr;
    uint8_t* dest = nullptr;
    int32_t width = 0;  // pixels
    const QVRowMatrix* matrix = nullptr;
    bool stream = false;  // non-temporal stores where the row is aligned
    // The row pairs only: a second luma row, converted into dest2 with the
    // same chroma.
    const uint8_t* luma2 = nullptr;
    uint8_t* dest2 = nullptr;
};
using QVToRGB32Row = int32_t (*)(const QVToRGB32RowArgs& args);

// Both rows of a 4:2:0 row pair through a one-row form, one after the other.
template <QVToRGB32Row Row>
int32_t QVBothRowsOfAPair(const QVToRGB32RowArgs& a)
{
    QVToRGB32RowArgs second = a;
    second.luma = a.luma2;
    second.dest = a.dest2;
    Row(a);
    return Row(second);
}

// One row of 32-bit pixels (4 input slots, byte p = slot p) to one byte per
// pixel of output slot `slot`; or to 32-bit pixels (all four slots).
struct QVFromRGB32RowArgs {
    const uint8_t* source = nullptr;
    uint8_t* dest = nullptr;
    int32_t width = 0;  // pixels
    int32_t slot = 0;
    const QVRowMatrix* matrix = nullptr;
    bool stream = false;
    // The three-plane row only: slot 0 goes to dest, slots 1 and 2 to dest1
    // and dest2 (slot is not read).
    uint8_t* dest1 = nullptr;
    uint8_t* dest2 = nullptr;
};
using QVFromRGB32Row = int32_t (*)(const QVFromRGB32RowArgs& args);

// One row pair of 32-bit pixels to the chroma of its 2 x 2 blocks: each
// byte averaged over the block (row pairs first, then the two rows), then
// output slots 1 and 2. With destStep 1 slot 1 goes to dest1 and slot 2 to
// dest2; with destStep 2 both go interleaved from dest1. A last odd column
// pairs with itself.
struct QVChromaRowArgs {
    const uint8_t* top = nullptr;
    const uint8_t* bottom = nullptr;
    uint8_t* dest1 = nullptr;
    uint8_t* dest2 = nullptr;
    int32_t destStep = 1;
    int32_t width = 0;  // source pixels
    const QVRowMatrix* matrix = nullptr;
    bool stream = false;
    // The row pairs only: output slot 0 of the top and the bottom row, one
    // byte per pixel.
    uint8_t* planeTop = nullptr;
    uint8_t* planeBottom = nullptr;
};
using QVChromaRow = int32_t (*)(const QVChromaRowArgs& args);

// The arguments of the pixels after the first `done` (even) of a chroma row
// pair; the row pairs' plane pointers stay.
inline QVChromaRowArgs QVChromaRowAfter(const QVChromaRowArgs& args, int32_t done)
{
    QVChromaRowArgs rest = args;
    rest.top += 4 * done;
    rest.bottom += 4 * done;
    rest.dest1 += (done >> 1) * args.destStep;
    if (rest.dest2)
        rest.dest2 += done >> 1;
    rest.width -= done;
    return rest;
}

// Byte rows: the vertical 1-2-1 filter avg(avg(above, below), here); the
// 2 x 2 average avg(avg(top[2j], bottom[2j]), avg(top[2j+1], bottom[2j+1]))
// (width source bytes, a last odd column paired with itself); the split of
// byte pairs into their first and second bytes (width pairs).
struct QVByteRowArgs {
    const uint8_t* a = nullptr;
    const uint8_t* b = nullptr;
    const uint8_t* c = nullptr;
    uint8_t* out0 = nullptr;
    uint8_t* out1 = nullptr;
    int32_t width = 0;
};
using QVByteRow = int32_t (*)(const QVByteRowArgs& args);

// One variant's rows.
struct QVMatrixRowSet {
    const char* name;
    // [chroma shift 0 or 1][chroma step 1 or 2, less 1]
    QVToRGB32Row toRGB32[2][2];
    // [chroma step 1 or 2, less 1]: the two rows of a 4:2:0 row pair, which
    // share one chroma row (luma into dest, luma2 into dest2); the columns
    // done are the same for both.
    QVToRGB32Row toRGB32Pair[2];
    QVFromRGB32Row toPlane;
    // Slots 0, 1 and 2 each to its own plane in one pass over the row. A
    // variant without one answers 0 and leaves the row to toPlane.
    QVFromRGB32Row toPlanes;
    QVFromRGB32Row toRGB32Pixels;
    QVChromaRow chroma;
    // Both rows of a row pair to slot 0 (planeTop, planeBottom) and their
    // chroma as chroma has it, in one pass. A variant without one answers 0
    // and leaves the pair to the separate rows.
    QVChromaRow rowPair;
    QVByteRow filter;      // a above, b here, c below -> out0
    QVByteRow quarter;     // a top, b bottom -> out0
    QVByteRow deinterleave;  // a pairs -> out0 first bytes, out1 second bytes
};

extern const QVMatrixRowSet kMatrixRowsReference;
extern const QVMatrixRowSet kMatrixRowsSSE2;
extern const QVMatrixRowSet kMatrixRowsSSSE3;  // SSSE3 with SSE4.1
extern const QVMatrixRowSet kMatrixRowsAVX2;

// The rows of the highest variant the feature word allows (and the system's
// saving of the AVX registers), the reference when it offers none.
const QVMatrixRowSet& SelectMatrixRows(uint32_t featureFlags);
