// The SSE2 variant of the 4:2:0 planar to 32-bit RGB rows: 16 source columns
// a block in 16-bit lanes (8 for the half-width rows' output, 32 source
// columns for the one-fourth rows). Unaligned loads; stores non-temporal
// only where a row is 16-byte aligned and the caller asks for them.
//
// Built for SSE2 only; everything it uses has internal linkage, so no code
// compiled here can stand in for baseline code.
#include "portable-core/imageconversion/kernels/Rows420ToRGB32_SSEBlocks.h"

namespace {

// Converts whole blocks of a row pair with the shared 128-bit helpers. The full-size, blend and
// half-width rows hand a lambda to ForEachChunkAndRow, which fills the chroma terms of a chunk and
// then calls the lambda for each destination row; the one-fourth rows write a single row and run
// their own loop. Each function returns the source columns it converted, leaving the remainder to
// the caller.
template <int Order>
int32_t Full(const Rows420ToRGB32Args& a)
{
    // One flag serves both rows, so both must be aligned: _mm_stream_si128 faults on an address
    // that is not a multiple of 16. Offsets advance in whole 64-byte blocks, which keeps the
    // alignment.
    const bool stream = a.stream && Aligned16(a.d0) && Aligned16(a.d1);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(a.alpha));
    const __m128i zero = _mm_setzero_si128();
    return ForEachChunkAndRow(a, [&](int row, int32_t start, int32_t columns, const ChromaRow& chroma) {
        const uint8_t* luma = (row == 0 ? a.y0 : a.y1) + start;
        uint8_t* out = (row == 0 ? a.d0 : a.d1) + 4 * start;
        for (int32_t i = 0; i < columns; i += 16) {
            // The index is relative to the chunk, as Fill restarts at block 0: column 4112 has
            // start 4096 and i = 16, hence blocks[1].
            const Chroma& c = chroma.blocks[i / 16];
            const __m128i y = LoadLuma(luma + i);
            // The unpacks with zero widen samples 0-7 and 8-15, the same halves that DuplicateLow
            // and DuplicateHigh serve.
            Store16<Order>(out + 4 * i,
                           Convert16(LumaTerm(_mm_unpacklo_epi8(y, zero)), LumaTerm(_mm_unpackhi_epi8(y, zero)),
                                     DuplicateLow(c), DuplicateHigh(c)),
                           alpha, stream);
        }
    });
}

template <int Order>
int32_t Deint(const Rows420ToRGB32Args& a)
{
    const bool stream = a.stream && Aligned16(a.d0) && Aligned16(a.d1);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(a.alpha));
    const __m128i zero = _mm_setzero_si128();
    return ForEachChunkAndRow(a, [&](int row, int32_t start, int32_t columns, const ChromaRow& chroma) {
        // The row number selects only the destination; both luma rows are read on either pass and
        // the blend is computed again.
        uint8_t* out = (row == 0 ? a.d0 : a.d1) + 4 * start;
        for (int32_t i = 0; i < columns; i += 16) {
            const Chroma low = DuplicateLow(chroma.blocks[i / 16]);
            const Chroma high = DuplicateHigh(chroma.blocks[i / 16]);
            const __m128i top = LoadLuma(a.y0 + start + i);
            const __m128i bottom = LoadLuma(a.y1 + start + i);
            const __m128i topLow = LumaTerm(_mm_unpacklo_epi8(top, zero));
            const __m128i topHigh = LumaTerm(_mm_unpackhi_epi8(top, zero));
            const __m128i bottomLow = LumaTerm(_mm_unpacklo_epi8(bottom, zero));
            const __m128i bottomHigh = LumaTerm(_mm_unpackhi_epi8(bottom, zero));
            // Blend already scales to byte range, so no kSumShift follows. Its truncations show
            // even for equal rows: a sum of 6400 gives t = 200, q = 49 and a result of 196.
            const Planes16 p = {
                _mm_packus_epi16(Blend(topLow, bottomLow, low.r), Blend(topHigh, bottomHigh, high.r)),
                _mm_packus_epi16(Blend(topLow, bottomLow, low.g), Blend(topHigh, bottomHigh, high.g)),
                _mm_packus_epi16(Blend(topLow, bottomLow, low.b), Blend(topHigh, bottomHigh, high.b))};
            Store16<Order>(out + 4 * i, p, alpha, stream);
        }
    });
}

template <int Order>
int32_t HalfWidth(const Rows420ToRGB32Args& a)
{
    const bool stream = a.stream && Aligned16(a.d0) && Aligned16(a.d1);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(a.alpha));
    return ForEachChunkAndRow(a, [&](int row, int32_t start, int32_t columns, const ChromaRow& chroma) {
        const uint8_t* luma = (row == 0 ? a.y0 : a.y1) + start;
        // Two source columns make one 4-byte pixel, hence 2 bytes per source column.
        uint8_t* out = (row == 0 ? a.d0 : a.d1) + 2 * start;
        for (int32_t i = 0; i < columns; i += 16) {
            // Chroma is already at output resolution, so the terms are used without duplication.
            const Chroma& c = chroma.blocks[i / 16];
            const __m128i averaged = LumaTerm(PairAverages(LoadLuma(luma + i)));
            // Store8 reads only the low 8 bytes of each channel, so the same words fill both
            // halves.
            Store8<Order>(out + 2 * i, Convert16(averaged, averaged, c, c), alpha, stream);
        }
    });
}

template <int Order>
int32_t OneFourth(const Rows420ToRGB32Args& a)
{
    const bool stream = a.stream && Aligned16(a.d0);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(a.alpha));
    int32_t x = 0;
    // A width of 40 converts 32 columns and returns 32; a width below 32 returns 0.
    for (; x + 32 <= a.width; x += 32) {
        const Chroma low = MakeChroma(a.u + x / 2, a.v + x / 2);
        // The block's 32 columns span 16 chroma samples, loaded as two groups of 8.
        const Chroma high = MakeChroma(a.u + x / 2 + 8, a.v + x / 2 + 8);
        // Rounds up twice, across and then down: 0, 1 above 0, 0 gives 1 and 0, then 1, where a
        // single rounded mean of four would give 0.
        const __m128i lumaLow =
            _mm_avg_epu16(PairAverages(LoadLuma(a.y0 + x)), PairAverages(LoadLuma(a.y1 + x)));
        const __m128i lumaHigh =
            _mm_avg_epu16(PairAverages(LoadLuma(a.y0 + x + 16)), PairAverages(LoadLuma(a.y1 + x + 16)));
        Store16<Order>(a.d0 + 2 * x, Convert16(LumaTerm(lumaLow), LumaTerm(lumaHigh), low, high), alpha, stream);
    }
    return x;
}

}  // namespace

// Entries must stay in the enum order of shape, then byte order.
const Rows420ToRGB32Set kRows420ToRGB32SSE2 = {
    "SSE2",
    {{&Full<kQVOrderARGB>, &Full<kQVOrderBGRA>, &Full<kQVOrderRGBA>},
     {&Deint<kQVOrderARGB>, &Deint<kQVOrderBGRA>, &Deint<kQVOrderRGBA>},
     {&HalfWidth<kQVOrderARGB>, &HalfWidth<kQVOrderBGRA>, &HalfWidth<kQVOrderRGBA>},
     {&OneFourth<kQVOrderARGB>, &OneFourth<kQVOrderBGRA>, &OneFourth<kQVOrderRGBA>}},
};
