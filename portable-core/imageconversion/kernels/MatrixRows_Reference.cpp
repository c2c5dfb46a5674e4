// The scalar reference of the colour-matrix rows: the oracle of every SIMD
// variant and the tail that finishes their last columns.
#include "portable-core/imageconversion/kernels/MatrixRows.h"

namespace {

// The shift rounds toward minus infinity, so a product of -1 gives -1 and not 0. Multiply-high
// instructions round the same way, which is why each product is shifted on its own before any sum.
inline int32_t MulHigh(int32_t a, int32_t c) { return (a * c) >> 16; }

// Halves round up: 1 and 2 give 2.
inline uint8_t Average(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) >> 1); }

// The sums are taken at full width: a sum beyond 16 bits gives the byte its
// saturated form would, so this equals the variants' saturating arithmetic.
inline uint8_t Output(int32_t sum, int32_t shift)
{
    // With a shift of 6, a sum of 8160 gives exactly 255, and 8200 gives 256, which is clamped.
    const int32_t value = (2 * sum) >> shift;
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline uint8_t Slot(const QVRowMatrix& m, const uint8_t b[4], int q)
{
    // The offset joins before the output shift, so it is on the scale of the shifted products.
    int32_t sum = m.mK[q];
    for (int p = 0; p < 4; ++p)
        sum += MulHigh(b[p] << m.mInputShift, m.mM[p][q]);
    return Output(sum, m.mOutputShift);
}

template <int Shift, int Step>
int32_t ToRGB32(const QVToRGB32RowArgs& a)
{
    for (int32_t x = 0; x < a.width; ++x) {
        const int32_t c = (x >> Shift) * Step;
        const uint8_t b[4] = {a.luma[x], a.c1[c], a.c2[c], 0};
        // The fixed slot has no special case: its column and offset must yield the fixed byte that
        // the wide rows store directly.
        for (int q = 0; q < 4; ++q)
            a.dest[4 * x + q] = Slot(*a.matrix, b, q);
    }
    // Every column is done here, whereas a wide row may return less and leave a tail.
    return a.width;
}

// The two rows of a 4:2:0 row pair, one after the other.
template <int Step>
int32_t ToRGB32Pair(const QVToRGB32RowArgs& a)
{
    return QVBothRowsOfAPair<&ToRGB32<1, Step>>(a);
}

int32_t ToPlane(const QVFromRGB32RowArgs& a)
{
    for (int32_t x = 0; x < a.width; ++x)
        a.dest[x] = Slot(*a.matrix, a.source + 4 * x, a.slot);
    return a.width;
}

int32_t ToPlanes(const QVFromRGB32RowArgs& a)
{
    uint8_t* const dests[3] = {a.dest, a.dest1, a.dest2};
    QVFromRGB32RowArgs plane = a;
    for (int slot = 0; slot < 3; ++slot) {
        // Overrides the caller's slot, which plays no part here.
        plane.slot = slot;
        plane.dest = dests[slot];
        ToPlane(plane);
    }
    return a.width;
}

int32_t ToRGB32Pixels(const QVFromRGB32RowArgs& a)
{
    for (int32_t x = 0; x < a.width; ++x)
        for (int q = 0; q < 4; ++q)
            a.dest[4 * x + q] = Slot(*a.matrix, a.source + 4 * x, q);
    return a.width;
}

int32_t Chroma(const QVChromaRowArgs& a)
{
    for (int32_t j = 0; 2 * j < a.width; ++j) {
        const int32_t left = 8 * j;
        // An odd last column pairs with itself: at width 5, block 2 averages column 4 alone.
        const int32_t right = 2 * j + 1 < a.width ? left + 4 : left;
        uint8_t b[4];
        for (int p = 0; p < 4; ++p)
            b[p] = Average(Average(a.top[left + p], a.top[right + p]),
                           Average(a.bottom[left + p], a.bottom[right + p]));
        if (a.destStep == 2) {
            a.dest1[2 * j] = Slot(*a.matrix, b, 1);
            a.dest1[2 * j + 1] = Slot(*a.matrix, b, 2);
        } else {
            a.dest1[j] = Slot(*a.matrix, b, 1);
            a.dest2[j] = Slot(*a.matrix, b, 2);
        }
    }
    return a.width;
}

int32_t RowPair(const QVChromaRowArgs& a)
{
    // Only the fields ToPlane reads are filled in; if it comes to read another, set that here too.
    QVFromRGB32RowArgs plane;
    plane.width = a.width;
    plane.slot = 0;
    plane.matrix = a.matrix;
    plane.source = a.top;
    plane.dest = a.planeTop;
    ToPlane(plane);
    plane.source = a.bottom;
    plane.dest = a.planeBottom;
    ToPlane(plane);
    return Chroma(a);
}

int32_t Filter(const QVByteRowArgs& r)
{
    // The outer rows weigh a quarter each and b half: 10, 20 and 13 give 12, then 16.
    for (int32_t x = 0; x < r.width; ++x)
        r.out0[x] = Average(Average(r.a[x], r.c[x]), r.b[x]);
    return r.width;
}

int32_t Quarter(const QVByteRowArgs& r)
{
    for (int32_t j = 0; 2 * j < r.width; ++j) {
        const int32_t right = 2 * j + 1 < r.width ? 2 * j + 1 : 2 * j;
        // Vertical pairs go first, unlike in Chroma, and rounding makes that matter: 0 0 over 1 3
        // gives 2, but horizontal first would give 1.
        r.out0[j] = Average(Average(r.a[2 * j], r.b[2 * j]), Average(r.a[right], r.b[right]));
    }
    return r.width;
}

int32_t Deinterleave(const QVByteRowArgs& r)
{
    // Width counts pairs, so twice as many bytes are read.
    for (int32_t x = 0; x < r.width; ++x) {
        r.out0[x] = r.a[2 * x];
        r.out1[x] = r.a[2 * x + 1];
    }
    return r.width;
}

}  // namespace

const QVMatrixRowSet kMatrixRowsReference = {
    "Reference",
    {{&ToRGB32<0, 1>, &ToRGB32<0, 2>}, {&ToRGB32<1, 1>, &ToRGB32<1, 2>}},
    {&ToRGB32Pair<1>, &ToRGB32Pair<2>},
    &ToPlane,
    &ToPlanes,
    &ToRGB32Pixels,
    &Chroma,
    &RowPair,
    &Filter,
    &Quarter,
    &Deinterleave,
};
