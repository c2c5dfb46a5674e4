// The SSSE3 (with SSE4.1) variant of the 4:2:0 planar to 32-bit RGB rows: the
// half-width and one-fourth rows split luma into even and odd samples with a
// byte shuffle, average them as bytes and widen with zero extension. The
// full-size and deinterlacing rows gain nothing from these instructions and
// reuse the SSE2 variant.
//
// Built for SSSE3 and SSE4.1; everything it uses has internal linkage, so no
// code compiled here can stand in for baseline code.
#include <smmintrin.h>
#include <tmmintrin.h>

#include "portable-core/imageconversion/kernels/Rows420ToRGB32_SSEBlocks.h"

namespace {

// The 8 averages of the byte pairs of 16 luma samples, in the low 8 bytes.
__m128i PairAverageBytes(const uint8_t* p)
{
    const __m128i evenOdd = _mm_shuffle_epi8(LoadLuma(p), _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11,
                                                                         13, 15));
    return _mm_avg_epu8(evenOdd, _mm_srli_si128(evenOdd, 8));
}

template <int Order>
int32_t HalfWidth(const Rows420ToRGB32Args& a)
{
    const bool stream = a.stream && Aligned16(a.d0) && Aligned16(a.d1);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(a.alpha));
    return ForEachChunkAndRow(a, [&](int row, int32_t start, int32_t columns, const ChromaRow& chroma) {
        const uint8_t* luma = (row == 0 ? a.y0 : a.y1) + start;
        uint8_t* out = (row == 0 ? a.d0 : a.d1) + 2 * start;
        for (int32_t i = 0; i < columns; i += 16) {
            const Chroma& c = chroma.blocks[i / 16];
            const __m128i averaged = LumaTerm(_mm_cvtepu8_epi16(PairAverageBytes(luma + i)));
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
    for (; x + 32 <= a.width; x += 32) {
        const Chroma low = MakeChroma(a.u + x / 2, a.v + x / 2);
        const Chroma high = MakeChroma(a.u + x / 2 + 8, a.v + x / 2 + 8);
        const __m128i top = _mm_unpacklo_epi64(PairAverageBytes(a.y0 + x), PairAverageBytes(a.y0 + x + 16));
        const __m128i bottom = _mm_unpacklo_epi64(PairAverageBytes(a.y1 + x), PairAverageBytes(a.y1 + x + 16));
        const __m128i luma = _mm_avg_epu8(top, bottom);
        Store16<Order>(a.d0 + 2 * x,
                       Convert16(LumaTerm(_mm_cvtepu8_epi16(luma)), LumaTerm(_mm_cvtepu8_epi16(_mm_srli_si128(luma, 8))),
                                 low, high),
                       alpha, stream);
    }
    return x;
}

}  // namespace

const Rows420ToRGB32Set kRows420ToRGB32SSSE3 = {
    "SSSE3",
    {{},
     {},
     {&HalfWidth<kQVOrderARGB>, &HalfWidth<kQVOrderBGRA>, &HalfWidth<kQVOrderRGBA>},
     {&OneFourth<kQVOrderARGB>, &OneFourth<kQVOrderBGRA>, &OneFourth<kQVOrderRGBA>}},
};
