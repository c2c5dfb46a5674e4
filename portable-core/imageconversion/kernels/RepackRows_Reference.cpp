// The scalar reference of the repacking rows: the oracle of every SIMD
// variant and the tail that finishes their last columns. Samples past the
// region's last column (the right luma of an odd width's last pair, the
// second column of a half-size block) repeat the last one.
#include <algorithm>

#include "portable-core/imageconversion/kernels/QVFixedYUVToRGB.h"
#include "portable-core/imageconversion/kernels/RepackRows.h"

namespace {

using QVFixedYUVToRGB::Average;

inline int32_t HalfUp(int32_t value) { return (value + 1) >> 1; }

// Byte positions in a packed 4:2:2 element: left luma, Cb, right luma, Cr.
struct PackedLayout {
    int y0, u, y1, v;
};
constexpr PackedLayout kYUYV = {0, 1, 2, 3};
constexpr PackedLayout kUYVY = {1, 0, 3, 2};

template <const PackedLayout& L, bool SemiPlanar>
void PackedTo420(const RepackRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x) {
        const int32_t at = 4 * (x >> 1) + ((x & 1) ? L.y1 : L.y0);
        a.d[0][x] = a.s[0][at];
        a.d[1][x] = a.s[1][at];
    }
    for (int32_t j = begin >> 1; j < HalfUp(a.width); ++j) {
        const uint8_t u = Average(a.s[0][4 * j + L.u], a.s[1][4 * j + L.u]);
        const uint8_t v = Average(a.s[0][4 * j + L.v], a.s[1][4 * j + L.v]);
        if constexpr (SemiPlanar) {
            a.d[2][2 * j] = u;
            a.d[2][2 * j + 1] = v;
        } else {
            a.d[2][j] = u;
            a.d[3][j] = v;
        }
    }
}

// Byte x of a row in 64x16 tiles: each 64-byte piece one tile (1024 bytes)
// after the one before.
inline int64_t InTiles(int32_t x) { return 1024 * static_cast<int64_t>(x >> 6) + (x & 63); }

template <const PackedLayout& L>
void PackedToTiles(const RepackRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x) {
        const int32_t at = 4 * (x >> 1) + ((x & 1) ? L.y1 : L.y0);
        a.d[0][InTiles(x)] = a.s[0][at];
        a.d[1][InTiles(x)] = a.s[1][at];
    }
    for (int32_t j = begin >> 1; j < HalfUp(a.width); ++j) {
        a.d[2][InTiles(2 * j)] = Average(a.s[0][4 * j + L.u], a.s[1][4 * j + L.u]);
        a.d[2][InTiles(2 * j + 1)] = Average(a.s[0][4 * j + L.v], a.s[1][4 * j + L.v]);
    }
}

// One packed element from two luma samples and a chroma pair.
template <const PackedLayout& L>
inline void PutElement(uint8_t* out, uint8_t y0, uint8_t y1, uint8_t u, uint8_t v)
{
    out[L.y0] = y0;
    out[L.u] = u;
    out[L.y1] = y1;
    out[L.v] = v;
}

template <const PackedLayout& L>
void PlanarToPacked(const RepackRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; x += 2) {
        const int32_t right = std::min(x + 1, a.width - 1);
        PutElement<L>(a.d[0] + 2 * x, a.s[0][x], a.s[0][right], a.s[1][x >> 1], a.s[2][x >> 1]);
    }
}

void Planar444ToUYVY(const RepackRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; x += 2) {
        const int32_t right = std::min(x + 1, a.width - 1);
        PutElement<kUYVY>(a.d[0] + 2 * x, a.s[0][x], a.s[0][right], Average(a.s[1][x], a.s[1][right]),
                          Average(a.s[2][x], a.s[2][right]));
    }
}

// Output pixel p of a half-size row covers source columns 2p and 2p + 1.
inline uint8_t PairMean(const uint8_t* row, int32_t p, int32_t count)
{
    return Average(row[std::min(2 * p, count - 1)], row[std::min(2 * p + 1, count - 1)]);
}

void PlanarToUYVYHalfWidth(const RepackRowArgs& a, int32_t begin)
{
    const int32_t pixels = HalfUp(a.width);
    const int32_t chroma = HalfUp(a.width);
    for (int32_t p = begin >> 1; p < pixels; p += 2) {
        const uint8_t y0 = PairMean(a.s[0], p, a.width);
        const uint8_t y1 = p + 1 < pixels ? PairMean(a.s[0], p + 1, a.width) : y0;
        const int32_t i = p >> 1;
        PutElement<kUYVY>(a.d[0] + 2 * p, y0, y1, PairMean(a.s[1], i, chroma), PairMean(a.s[2], i, chroma));
    }
}

// Luma of a one-fourth pixel: each column's two rows, then the two columns.
inline uint8_t BlockMean(const RepackRowArgs& a, int32_t p)
{
    const int32_t left = std::min(2 * p, a.width - 1);
    const int32_t right = std::min(2 * p + 1, a.width - 1);
    return Average(Average(a.s[0][left], a.s[1][left]), Average(a.s[0][right], a.s[1][right]));
}

void PlanarToUYVYOneFourth(const RepackRowArgs& a, int32_t begin)
{
    const int32_t pixels = HalfUp(a.width);
    const int32_t chroma = HalfUp(a.width);
    for (int32_t p = begin >> 1; p < pixels; p += 2) {
        const uint8_t y0 = BlockMean(a, p);
        const uint8_t y1 = p + 1 < pixels ? BlockMean(a, p + 1) : y0;
        const int32_t i = p >> 1;
        // Each row's pair first, then the two rows.
        const uint8_t u = Average(PairMean(a.s[2], i, chroma), PairMean(a.s[3], i, chroma));
        const uint8_t v = Average(PairMean(a.s[4], i, chroma), PairMean(a.s[5], i, chroma));
        PutElement<kUYVY>(a.d[0] + 2 * p, y0, y1, u, v);
    }
}

// Full-width chroma of a one-fourth pair: four columns' vertical means, then
// pairs of pairs.
inline uint8_t QuadMean(const uint8_t* top, const uint8_t* bottom, int32_t i, int32_t count)
{
    uint8_t column[4];
    for (int j = 0; j < 4; ++j) {
        const int32_t at = std::min(4 * i + j, count - 1);
        column[j] = Average(top[at], bottom[at]);
    }
    return Average(Average(column[0], column[1]), Average(column[2], column[3]));
}

void Planar444ToUYVYOneFourth(const RepackRowArgs& a, int32_t begin)
{
    const int32_t pixels = HalfUp(a.width);
    for (int32_t p = begin >> 1; p < pixels; p += 2) {
        const uint8_t y0 = BlockMean(a, p);
        const uint8_t y1 = p + 1 < pixels ? BlockMean(a, p + 1) : y0;
        const int32_t i = p >> 1;
        PutElement<kUYVY>(a.d[0] + 2 * p, y0, y1, QuadMean(a.s[2], a.s[3], i, a.width),
                          QuadMean(a.s[4], a.s[5], i, a.width));
    }
}

// The vertical blend of one sample: avg(avg(above, below), here).
inline uint8_t Blend(const uint8_t* const rows[3], int32_t x)
{
    return Average(Average(rows[0][x], rows[2][x]), rows[1][x]);
}

void PlanarToUYVYDeint(const RepackRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; x += 2) {
        const int32_t right = std::min(x + 1, a.width - 1);
        PutElement<kUYVY>(a.d[0] + 2 * x, Blend(a.s, x), Blend(a.s, right), Blend(a.s + 3, x >> 1),
                          Blend(a.s + 6, x >> 1));
    }
}

// Full-width chroma: each row's pair mean first, then the blend.
inline uint8_t BlendPairs(const uint8_t* const rows[3], int32_t x, int32_t right)
{
    const uint8_t above = Average(rows[0][x], rows[0][right]);
    const uint8_t here = Average(rows[1][x], rows[1][right]);
    const uint8_t below = Average(rows[2][x], rows[2][right]);
    return Average(Average(above, below), here);
}

void Planar444ToUYVYDeint(const RepackRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; x += 2) {
        const int32_t right = std::min(x + 1, a.width - 1);
        PutElement<kUYVY>(a.d[0] + 2 * x, Blend(a.s, x), Blend(a.s, right), BlendPairs(a.s + 3, x, right),
                          BlendPairs(a.s + 6, x, right));
    }
}

template <int M0, int M1, int M2, int M3>
void Swap(const RepackRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x) {
        const uint8_t* in = a.s[0] + 4 * x;
        uint8_t* out = a.d[0] + 4 * x;
        const uint8_t b0 = in[M0], b1 = in[M1], b2 = in[M2], b3 = in[M3];
        out[0] = b0;
        out[1] = b1;
        out[2] = b2;
        out[3] = b3;
    }
}

// Positions of R, G, B and A in the 32-bit pixel.
template <int R, int G, int B, int A>
void From565(const RepackRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x) {
        const uint32_t word = a.s[0][2 * x] | (a.s[0][2 * x + 1] << 8);
        uint8_t* out = a.d[0] + 4 * x;
        out[R] = static_cast<uint8_t>((word >> 8) & 0xF8);
        out[G] = static_cast<uint8_t>((word >> 3) & 0xFC);
        out[B] = static_cast<uint8_t>((word << 3) & 0xF8);
        out[A] = a.alpha;
    }
}

}  // namespace

const RepackReferenceRow kRepackReferenceRows[kRepackKindCount] = {
    &PackedTo420<kYUYV, false>,
    &PackedTo420<kUYVY, false>,
    &PackedTo420<kYUYV, true>,
    &PackedTo420<kUYVY, true>,
    &PlanarToPacked<kUYVY>,
    &PlanarToPacked<kYUYV>,
    &Planar444ToUYVY,
    &PlanarToUYVYHalfWidth,
    &PlanarToUYVYOneFourth,
    &Planar444ToUYVYOneFourth,
    &PlanarToUYVYDeint,
    &Planar444ToUYVYDeint,
    &Swap<2, 1, 0, 3>,
    &Swap<3, 2, 1, 0>,
    &Swap<1, 2, 3, 0>,
    &Swap<3, 0, 1, 2>,
    &From565<1, 2, 3, 0>,
    &From565<2, 1, 0, 3>,
    &From565<0, 1, 2, 3>,
    &PackedToTiles<kYUYV>,
    &PackedToTiles<kUYVY>,
};
