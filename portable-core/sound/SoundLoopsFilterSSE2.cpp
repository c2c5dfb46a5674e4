/*
 * Supplies the SSE2 steps for the shared filter body, which the row macro turns into eight table
 * entries. A sum starts at Zero, takes eight samples with each Mono or Stereo call, and ends in
 * Fold, which leaves four partial sums rather than one total.
 */
#include <emmintrin.h>

#include "portable-core/sound/SoundLoopsFilterBody.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"

// The dot-product and polyphase kernels at the SSE2 level: two 4-lane
// accumulators, unaligned loads.

namespace {

struct SSE2Acc {
    struct State {
        __m128 a, b;
    };
    static State Zero() { return {_mm_setzero_ps(), _mm_setzero_ps()}; }
    // Unpacking a sample with itself fills both halves of a 32-bit lane, and the arithmetic shift
    // keeps the upper copy with its sign: 0xFFFE becomes 0xFFFEFFFE, then -2.
    static void Widen(const int16_t* x, __m128& lo, __m128& hi)
    {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
        lo = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16));
        hi = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16));
    }
    template <bool Short, bool Scale, class Sample>
    static void Mono(State& s, const float* c, const Sample* x)
    {
        __m128 c0 = _mm_loadu_ps(c), c1 = _mm_loadu_ps(c + 4), x0, x1;
        if constexpr (Short) {
            if constexpr (Scale) {
                const __m128 unit = _mm_set1_ps(1.0f / 32768.0f);
                c0 = _mm_mul_ps(c0, unit);
                c1 = _mm_mul_ps(c1, unit);
            }
            Widen(x, x0, x1);
        } else {
            x0 = _mm_loadu_ps(x);
            x1 = _mm_loadu_ps(x + 4);
        }
        s.a = _mm_add_ps(s.a, _mm_mul_ps(c0, x0));
        s.b = _mm_add_ps(s.b, _mm_mul_ps(c1, x1));
    }
    template <bool Short, bool Scale, class Sample>
    static void Stereo(State& s, const float* c, const Sample* x)
    {
        __m128 q = _mm_loadu_ps(c), x0, x1;
        if constexpr (Short) {
            if constexpr (Scale)
                q = _mm_mul_ps(q, _mm_set1_ps(1.0f / 32768.0f));
            Widen(x, x0, x1);
        } else {
            x0 = _mm_loadu_ps(x);
            x1 = _mm_loadu_ps(x + 4);
        }
        // Each coefficient is doubled to cover one interleaved frame: q0 q0 q1 q1 meets frames 0
        // and 1. Even lanes therefore sum one channel and odd lanes the other, and Fold keeps them
        // apart.
        s.a = _mm_add_ps(s.a, _mm_mul_ps(_mm_unpacklo_ps(q, q), x0));
        s.b = _mm_add_ps(s.b, _mm_mul_ps(_mm_unpackhi_ps(q, q), x1));
    }
    static void Fold(const State& s, float sums[4]) { _mm_storeu_ps(sums, _mm_add_ps(s.b, s.a)); }
};

}  // namespace

const SoundLoopsKernel kSoundLoopsFilterSSE2[8] = PONTARO_FILTER_ROW(SSE2Acc);
