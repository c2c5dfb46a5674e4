/*
 * Interpolates prediction blocks in plain scalar code, one sample at a time. Install fills the
 * tables with templated entries that compare the block's word with their own index, count a
 * mismatch for the thread, and hand over to Luma or Chroma, which go by the word alone. Those read
 * samples through EdgeReader, while LumaAt and ChromaAt apply the same formulas to clipped plane
 * positions, so the two routes can be compared. Both luma routes share LumaSample and differ only
 * in the reader passed to it.
 */
#include "tests/support/decoderkernels/h264host/CH2HostInterpolation.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace {

// Counted per thread, so Mismatches must be called on the thread that ran the entries.
thread_local int tMismatches = 0;

uint8_t Clip(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Reads reference samples at (column, row) relative to a block's integer
// top-left sample, through the block's edge rules. lead: columns between the
// source pointer and that sample. Vertical codes from freeCode up need no
// clamping; a top code v puts the first row at v - topBase, a bottom code
// leaves -v - bottomBase rows down to the last row.
class EdgeReader {
public:
    EdgeReader(const uint8_t* src, uint32_t word, int32_t stride, int lead, int32_t freeCode, int32_t topBase,
               int32_t bottomBase)
        : mSrc(src), mStride(stride), mLead(lead)
    {
        // The upper half is a signed code: 0xFFEE reads as -18, which for luma (bottomBase 16)
        // gives mLast = 2.
        const int32_t v = int16_t(word >> 16);
        // Bits 12 to 15 hold the clamp column, counted from the source pointer and not from the
        // block; bit 11 picks the side. The other side keeps -1, meaning no clamp.
        if (word & 0x400) {
            const int n = int(word >> 12) & 15;
            if (word & 0x800)
                mRight = n;
            else
                mLeft = n;
        }
        if (v >= freeCode) {
            mMode = Free;
        } else if (v >= 0) {
            mMode = Top;
            mFirst = v - topBase;  // r, the first row
        } else {
            mMode = Bottom;
            mLast = -v - bottomBase;  // L: rows from r down to the last row
        }
    }

    uint8_t At(int column, int row) const
    {
        int offset = column + mLead;
        if (mLeft >= 0)
            offset = std::max(offset, mLeft);
        if (mRight >= 0)
            offset = std::min(offset, mRight);
        int rowOffset = row;
        // Row 0 must land on the source pointer, so its own clamped position is subtracted. With
        // mFirst = -2, rows 0 to 3 give 0, 0, 0, 1; with mLast = -3, row 0 gives 0 and row -5
        // gives -2.
        if (mMode == Top)
            rowOffset = std::max(mFirst + row, 0) - std::max(mFirst, 0);
        else if (mMode == Bottom)
            rowOffset = std::min(row, mLast) - (mLast >= 0 ? 0 : mLast);
        return mSrc[ptrdiff_t(rowOffset) * mStride + offset];
    }

private:
    enum Mode { Free, Top, Bottom };
    const uint8_t* mSrc;
    int32_t mStride;
    int mLead;
    int mLeft = -1, mRight = -1;
    Mode mMode = Free;
    int mFirst = 0, mLast = 0;
};

EdgeReader LumaReader(const H2PredBlock& b, int32_t stride)
{
    // With a horizontal fraction the filter reaches two columns left and the source pointer starts
    // there. Codes are free from 34 because mFirst = 2 already covers the two rows the filter
    // reads above.
    const int lead = (b.mLumaWord & 3) != 0 ? 2 : 0;
    return EdgeReader(b.mLumaSrc, b.mLumaWord, stride, lead, 34, 32, 16);
}

// The weights sum to 32; the result is left unrounded and unclipped so that j can filter it again.
int Tap6(int e, int f, int g, int h, int i, int j) { return e - 5 * f + 20 * g + 20 * h - 5 * i + j; }

int Avg(int a, int b) { return (a + b + 1) >> 1; }

// Samples of a whole plane by absolute position, coordinates clipped to the
// plane as the standard clips them.
class PlaneReader {
public:
    // Width and height must be at least 1, or the bounds given to std::clamp cross.
    PlaneReader(const uint8_t* plane, int32_t stride, int width, int height, int x0, int y0)
        : mPlane(plane), mStride(stride), mWidth(width), mHeight(height), mX0(x0), mY0(y0)
    {
    }
    uint8_t At(int column, int row) const
    {
        const int x = std::clamp(mX0 + column, 0, mWidth - 1), y = std::clamp(mY0 + row, 0, mHeight - 1);
        return mPlane[ptrdiff_t(y) * mStride + x];
    }

private:
    const uint8_t* mPlane;
    int32_t mStride;
    int mWidth, mHeight, mX0, mY0;
};

// One luma sample at block position (x, y) for xFrac, yFrac.
template <class Reader>
int LumaSample(const Reader& s, int x, int y, int xFrac, int yFrac)
{
    auto G = [&](int dx, int dy) { return int(s.At(x + dx, y + dy)); };
    auto b1 = [&](int dy) { return Tap6(G(-2, dy), G(-1, dy), G(0, dy), G(1, dy), G(2, dy), G(3, dy)); };
    auto h1 = [&](int dx) { return Tap6(G(dx, -2), G(dx, -1), G(dx, 0), G(dx, 1), G(dx, 2), G(dx, 3)); };
    auto half = [](int v) { return int(Clip((v + 16) >> 5)); };
    // Each position reads only the samples its formula needs: the block
    // words guarantee no more.
    auto g = [&]() { return G(0, 0); };
    auto b = [&]() { return half(b1(0)); };
    auto h = [&]() { return half(h1(0)); };
    // The second pass takes the unrounded sums of the first, so the gain is 32 * 32 = 1024,
    // removed by a single rounding. Rounding between the passes would change the result.
    auto j = [&]() {
        return int(Clip((Tap6(b1(-2), b1(-1), b1(0), b1(1), b1(2), b1(3)) + 512) >> 10));
    };
    auto m = [&]() { return half(h1(1)); };
    auto sHalf = [&]() { return half(b1(1)); };
    // Quarter positions average two full or half samples: xFrac 3, yFrac 1 is case 7, the mean of
    // b (half sample in this row) and m (vertical half sample one column right).
    switch (xFrac + 4 * yFrac) {
    case 0: return g();
    case 1: return Avg(g(), b());
    case 2: return b();
    case 3: return Avg(G(1, 0), b());
    case 4: return Avg(g(), h());
    case 5: return Avg(b(), h());
    case 6: return Avg(b(), j());
    case 7: return Avg(b(), m());
    case 8: return h();
    case 9: return Avg(h(), j());
    case 10: return j();
    case 11: return Avg(j(), m());
    case 12: return Avg(G(0, 1), h());
    case 13: return Avg(h(), sHalf());
    case 14: return Avg(j(), sHalf());
    default: return Avg(m(), sHalf());
    }
}

bool LumaMatches(int index, uint32_t word) { return CH2HostInterpolation::LumaIndex(word) == index; }
bool ChromaMatches(int index, uint32_t word) { return CH2HostInterpolation::ChromaIndex(word) == index; }

// A mismatch is only counted; the output still follows the block's word, not Index.
template <int Index>
uint8_t* LumaEntry(uint8_t* dst, const H2PredBlock* block, int32_t stride)
{
    if (!LumaMatches(Index, block->mLumaWord))
        ++tMismatches;
    return CH2HostInterpolation::Luma(dst, block, stride);
}

template <int Index>
uint8_t* ChromaEntry(uint8_t* dst, const H2PredBlock* block, int32_t stride)
{
    if (block->mCbSrc == nullptr || !ChromaMatches(Index, block->mChromaWord))
        ++tMismatches;
    // Nothing is written, yet dst advances as Chroma would move it: 16 << n equals 8 * (2 << n),
    // so n = 1 skips 32 bytes, four rows.
    if (block->mCbSrc == nullptr)
        return dst + (16 << ((block->mChromaWord >> 8) & 3));
    return CH2HostInterpolation::Chroma(dst, block, stride);
}

template <size_t... I>
void FillLuma(H2InterpFunction (&luma)[32], std::index_sequence<I...>)
{
    ((luma[I + 1] = &LumaEntry<int(I + 1)>), ...);
}
template <size_t... I>
void FillChroma(H2InterpFunction (&chroma)[32], std::index_sequence<I...>)
{
    ((chroma[I + 1] = &ChromaEntry<int(I + 1)>), ...);
}

}  // namespace

void CH2HostInterpolation::Install(H2InterpFunction (&luma)[32], H2InterpFunction (&chroma)[32])
{
    std::fill(std::begin(luma), std::end(luma), nullptr);
    std::fill(std::begin(chroma), std::end(chroma), nullptr);
    // I + 1 skips entry 0, so the nulls set above remain there and in chroma entries 8 to 31.
    FillLuma(luma, std::make_index_sequence<31>());
    FillChroma(chroma, std::make_index_sequence<7>());
}

int CH2HostInterpolation::LumaIndex(uint32_t lumaWord)
{
    // Word 0x409 has xFrac 1, yFrac 1 and the clamp bit: 1 + 4 + 16 = 21.
    return int(lumaWord & 3) + 4 * int((lumaWord >> 3) & 3) + ((lumaWord & 0x400) ? 16 : 0);
}

int CH2HostInterpolation::ChromaIndex(uint32_t chromaWord)
{
    // Only whether a fraction is zero counts: 0x403 (xFrac 3, yFrac 0, clamp) gives 1 + 0 + 4 = 5.
    return ((chromaWord & 7) != 0 ? 1 : 0) + (((chromaWord >> 3) & 7) != 0 ? 2 : 0) + ((chromaWord & 0x400) ? 4 : 0);
}

uint8_t* CH2HostInterpolation::Luma(uint8_t* dst, const H2PredBlock* block, int32_t stride)
{
    const uint32_t word = block->mLumaWord;
    const int rows = 4 << ((word >> 8) & 3), width = (word & 0x40) ? 8 : 4;
    const int xFrac = int(word & 3), yFrac = int((word >> 3) & 3);
    const EdgeReader reader = LumaReader(*block, stride);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            dst[8 * y + x] = uint8_t(LumaSample(reader, x, y, xFrac, yFrac));
    // Rows lie 8 bytes apart even at width 4, so 8 rows always take 64 bytes.
    return dst + 8 * rows;
}

uint8_t* CH2HostInterpolation::Chroma(uint8_t* dst, const H2PredBlock* block, int32_t stride)
{
    const uint32_t word = block->mChromaWord;
    const int rows = 2 << ((word >> 8) & 3), width = 2 << ((word >> 6) & 3);
    const int xFrac = int(word & 7), yFrac = int((word >> 3) & 7);
    const EdgeReader cb(block->mCbSrc, word, stride, 0, 16, 16, 8);
    const EdgeReader cr(block->mCrSrc, word, stride, 0, 16, 16, 8);
    for (int plane = 0; plane < 2; ++plane) {
        const EdgeReader& s = plane == 0 ? cb : cr;
        // Cr lies a fixed 256 bytes after Cb, so the one returned pointer, advanced by the Cb
        // rows, places the next block in both planes.
        uint8_t* out = dst + 256 * plane;
        // Samples whose weight is 0 are not read.
        auto tap = [&](int weight, int x, int y) { return weight != 0 ? weight * s.At(x, y) : 0; };
        // The four weights sum to 64, so the rounded result is at most 255 and needs no clip.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                out[8 * y + x] = uint8_t((tap((8 - xFrac) * (8 - yFrac), x, y) + tap(xFrac * (8 - yFrac), x + 1, y) +
                                          tap((8 - xFrac) * yFrac, x, y + 1) + tap(xFrac * yFrac, x + 1, y + 1) + 32) >>
                                         6);
    }
    return dst + 8 * rows;
}

int CH2HostInterpolation::LumaAt(const uint8_t* plane, int32_t stride, int width, int height, int x, int y,
                                 int xFrac, int yFrac)
{
    return LumaSample(PlaneReader(plane, stride, width, height, x, y), 0, 0, xFrac, yFrac);
}

int CH2HostInterpolation::ChromaAt(const uint8_t* plane, int32_t stride, int width, int height, int x, int y,
                                   int xFrac, int yFrac)
{
    const PlaneReader s(plane, stride, width, height, x, y);
    // Samples of weight 0 may be read here, as PlaneReader clips every position into the plane.
    return ((8 - xFrac) * (8 - yFrac) * s.At(0, 0) + xFrac * (8 - yFrac) * s.At(1, 0) +
            (8 - xFrac) * yFrac * s.At(0, 1) + xFrac * yFrac * s.At(1, 1) + 32) >>
           6;
}

int CH2HostInterpolation::Mismatches() { return tMismatches; }

void CH2HostInterpolation::ResetMismatches() { tMismatches = 0; }
