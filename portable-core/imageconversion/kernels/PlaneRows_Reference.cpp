// The scalar reference of the plane rows: the oracle of every SIMD variant
// and the tail that finishes their last units.
#include "portable-core/imageconversion/kernels/PlaneRows.h"

namespace {

// Rounds halves up, as the SIMD byte average does: 1 and 2 give 2. The sum is computed as int, so
// 255 + 255 + 1 does not wrap.
inline uint8_t Avg(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) >> 1); }

void Copy(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x)
        a.d[0][x] = a.s[0][x];
}

void Interleave(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t k = begin; k < a.width; ++k) {
        a.d[0][2 * k] = a.s[0][k];
        a.d[0][2 * k + 1] = a.s[1][k];
    }
}

void Split(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t k = begin; k < a.width; ++k) {
        a.d[0][k] = a.s[0][2 * k];
        a.d[1][k] = a.s[0][2 * k + 1];
    }
}

void SwapPairs(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t k = begin; k < a.width; ++k) {
        // Held back before the writes, so the swap also holds when source and destination are the
        // same row.
        const uint8_t first = a.s[0][2 * k];
        a.d[0][2 * k] = a.s[0][2 * k + 1];
        a.d[0][2 * k + 1] = first;
    }
}

void Average(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x)
        a.d[0][x] = Avg(a.s[0][x], a.s[1][x]);
}

// The nested rounding is part of the result: above 0, row 0, below 1 gives avg(1, 0) = 1, where a
// single (0 + 2 * 0 + 1 + 2) >> 2 would give 0.
void Blend(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x)
        a.d[0][x] = Avg(Avg(a.s[0][x], a.s[2][x]), a.s[1][x]);
}

void Double(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x)
        a.d[0][x] = a.s[0][x / 2];
}

template <int E>
void Halve(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t i = begin; i < a.width; ++i) {
        // Derived from i alone, so a row can resume at any byte. For E = 2 and i = 5 this is 4 * 2
        // + 1 = 9, and bytes 9 and 11 are averaged.
        const int32_t at = 2 * E * (i / E) + i % E;
        a.d[0][i] = Avg(a.s[0][at], a.s[0][at + E]);
    }
}

// Rows must be averaged before columns: top 0, 2 over bottom 1, 1 gives avg(1, 2) = 2, while
// columns first would give avg(1, 1) = 1.
void Quarter1(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x)
        a.d[0][x] = Avg(Avg(a.s[0][2 * x], a.s[1][2 * x]), Avg(a.s[0][2 * x + 1], a.s[1][2 * x + 1]));
}

void Quarter2(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t x = begin; x < a.width; ++x) {
        // For x = 3 this is 4 * 1 + 1 = 5: the second bytes of two neighbouring elements, at
        // columns 5 and 7.
        const int32_t at = 4 * (x / 2) + x % 2;
        a.d[0][x] = Avg(Avg(a.s[0][at], a.s[1][at]), Avg(a.s[0][at + 2], a.s[1][at + 2]));
    }
}

void QuarterSplit2(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t k = begin; k < a.width; ++k)
        for (int i = 0; i < 2; ++i)
            a.d[i][k] = Avg(Avg(a.s[0][4 * k + i], a.s[1][4 * k + i]), Avg(a.s[0][4 * k + 2 + i], a.s[1][4 * k + 2 + i]));
}

// The two source positions of each output byte of an 8-byte packed group.
template <int A0, int B0, int A1, int B1, int A2, int B2, int A3, int B3>
void HalvePacked(const PlaneRowArgs& a, int32_t begin)
{
    constexpr int kFirst[4] = {A0, A1, A2, A3};
    constexpr int kSecond[4] = {B0, B1, B2, B3};
    for (int32_t i = begin; i < a.width; ++i) {
        // Four output bytes come from each 8-byte group. In UYVY, i = 5 is entry 1 of the second
        // group, so bytes 8 + 1 and 8 + 3 are averaged, two luma samples.
        const uint8_t* group = a.s[0] + 8 * (i / 4);
        a.d[0][i] = Avg(group[kFirst[i % 4]], group[kSecond[i % 4]]);
    }
}

// Byte x of a tiled row: the offset of its 64-byte piece, then x mod 64.
template <int64_t (*PieceOffset)(int32_t piece)>
void FromTiles(const PlaneRowArgs& a, int32_t begin)
{
    // With SwizzledUpperPiece, x = 130 is byte 2 of piece 2, which lies at 12288, so byte 12290 is
    // read.
    for (int32_t x = begin; x < a.width; ++x)
        a.d[0][x] = a.s[0][PieceOffset(x / 64) + x % 64];
}

// Units are rows: 128 bytes of each, 64 from each tile.
void FromTilePair(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t r = begin; r < a.width; ++r)
        for (int32_t i = 0; i < 128; ++i)
            a.d[0][r * a.stride[0] + i] = i < 64 ? a.s[0][64 * r + i] : a.s[1][64 * r + i - 64];
}

void SplitFromTilePair(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t r = begin; r < a.width; ++r)
        for (int32_t k = 0; k < 64; ++k) {
            // Each tile row holds 32 pairs: k = 40 is pair 8 of the second tile, bytes 16 and 17
            // of its row r.
            const uint8_t* pair = (k < 32 ? a.s[0] + 2 * k : a.s[1] + 2 * (k - 32)) + 64 * r;
            a.d[0][r * a.stride[0] + k] = pair[0];
            a.d[1][r * a.stride[1] + k] = pair[1];
        }
}

// Units are the bytes (or pairs) of each of the band's rows.
void BandToTiles(const PlaneRowArgs& a, int32_t begin)
{
    // Here begin is a column, not a row: the SIMD band leaves the right edge of every row, so all
    // rows are visited again from there. For r = 3 and x = 70 the byte goes to 192 + 1024 + 6 =
    // 1222.
    for (int32_t r = 0; r < a.rows; ++r)
        for (int32_t x = begin; x < a.width; ++x)
            a.d[0][64 * r + Tiles64x16Piece(x / 64) + x % 64] = a.s[0][r * a.stride[0] + x];
}

void BandInterleaveToTiles(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t r = 0; r < a.rows; ++r)
        for (int32_t k = begin; k < a.width; ++k) {
            // A 64-byte tile row takes 32 pairs, hence 32 where the byte version has 64: k = 37 in
            // row 1 lands at 64 + 1024 + 10 = 1098.
            uint8_t* pair = a.d[0] + 64 * r + Tiles64x16Piece(k / 32) + 2 * (k % 32);
            pair[0] = a.s[0][r * a.stride[0] + k];
            pair[1] = a.s[1][r * a.stride[1] + k];
        }
}

// Bytes i to i + 63 of row r of a tile pair (i 0 or 64): row -1 and row
// width are the linear rows beside the pair.
const uint8_t* PairRow(const PlaneRowArgs& a, int32_t r, int32_t i)
{
    if (r < 0)
        return a.s[3] + i;
    // The width is the pair's row count, so its last row blends with the linear row at s4. With
    // width 1 both neighbours are linear rows.
    if (r >= a.width)
        return a.s[4] + i;
    return a.s[i / 64] + 64 * r;
}

uint8_t BlendedPairByte(const PlaneRowArgs& a, int32_t r, int32_t i)
{
    // Bit 6 of i picks the tile and the low six bits the byte within it: i = 70 is byte 6 of the
    // second tile.
    return Avg(Avg(PairRow(a, r - 1, i & 64)[i & 63], PairRow(a, r + 1, i & 64)[i & 63]), PairRow(a, r, i & 64)[i & 63]);
}

void BlendFromTilePair(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t r = begin; r < a.width; ++r)
        for (int32_t i = 0; i < 128; ++i)
            a.d[0][r * a.stride[0] + i] = BlendedPairByte(a, r, i);
}

void BlendSplitFromTilePair(const PlaneRowArgs& a, int32_t begin)
{
    for (int32_t r = begin; r < a.width; ++r)
        for (int32_t k = 0; k < 64; ++k) {
            a.d[0][r * a.stride[0] + k] = BlendedPairByte(a, r, 2 * k);
            a.d[1][r * a.stride[1] + k] = BlendedPairByte(a, r, 2 * k + 1);
        }
}

uint32_t Checksum(const uint8_t* row, int32_t bytes, uint32_t h)
{
    // The short last block also turns h, so 20 bytes turn it twice, and splitting a row anywhere
    // but at a multiple of 16 changes the result. Zero bytes return h unchanged; additions to h
    // wrap modulo 2^32.
    for (int32_t x = 0; x < bytes; x += 16) {
        uint32_t sum = 0;
        for (int32_t i = x; i < bytes && i < x + 16; ++i)
            sum += row[i];
        h += sum;
        h = (h << 2) | (h >> 30);
    }
    return h;
}

}  // namespace

// Indexed by QVPlaneRowKind, so the entries must follow the enum's order, as must those of
// QV_PLANE_ROW_SET. A missing last entry would still compile and leave a null pointer.
const PlaneReferenceRow kPlaneReferenceRows[kPlaneRowKindCount] = {
    &Copy,     &Interleave, &Split,     &Average, &Blend, &Double, &Halve<1>, &Halve<2>, &Halve<4>,
    &HalvePacked<0, 4, 1, 3, 2, 6, 5, 7>,  // UYVY: U0 Y0 V0 Y1 U1 Y2 V1 Y3
    &HalvePacked<0, 2, 1, 5, 4, 6, 3, 7>,  // YUYV: Y0 U0 Y1 V0 Y2 U1 Y3 V1
    &Quarter1, &Quarter2, &QuarterSplit2,
    &SwapPairs,
    &FromTiles<&SwizzledUpperPiece>,
    &FromTiles<&SwizzledLowerPiece>,
    &FromTiles<&TileRowPiece>,
    &FromTilePair,
    &SplitFromTilePair,
    &BlendFromTilePair,
    &BlendSplitFromTilePair,
    &BandToTiles,
    &BandInterleaveToTiles,
};

const ChecksumRow kChecksumReferenceRow = &Checksum;
