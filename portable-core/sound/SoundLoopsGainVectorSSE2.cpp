#include <emmintrin.h>

#include <cstdint>

#include "portable-core/sound/SoundLoopsGainVectorBody.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"

// The vectorised gain kernels at the SSE2 level: 4-lane single precision with
// the processor's reciprocal estimate, not a division, in the limiter. Loads and stores are
// unaligned forms, so a pointer off its boundary is still read correctly.

namespace {

__m128i Swap16(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

struct SSE2Ops {
    using V = __m128;
    static constexpr int kLanes = 4;
    static constexpr bool kRampLanes = false;
    static V Set(float x) { return _mm_set1_ps(x); }
    static V Make(const float* p) { return _mm_loadu_ps(p); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Limit(V y, V t, V k, V c)
    {
        const V sign = _mm_set1_ps(-0.0f);
        const V a = _mm_andnot_ps(sign, y);
        const V over = _mm_cmplt_ps(t, a);
        // No lane above the threshold: the limiter returns y as it is.
        if (_mm_movemask_ps(over) == 0)
            return y;
        const V e = _mm_sub_ps(a, t);
        const V den = _mm_add_ps(_mm_mul_ps(e, k), c);
        // The estimate, refined by one Newton step so that 16-bit results
        // stay within a step of an exact division.
        const V estimate = _mm_rcp_ps(den);
        const V reciprocal = _mm_mul_ps(estimate, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(den, estimate)));
        V v = _mm_add_ps(_mm_mul_ps(e, reciprocal), t);
        v = _mm_xor_ps(v, _mm_and_ps(_mm_cmplt_ps(y, _mm_setzero_ps()), sign));
        return _mm_or_ps(_mm_and_ps(over, v), _mm_andnot_ps(over, y));
    }
    static V LoadFloat(const void* p) { return _mm_loadu_ps(static_cast<const float*>(p)); }
    static void StoreFloat(void* p, V v) { _mm_storeu_ps(static_cast<float*>(p), v); }
    static void Widen(__m128i raw, V& lo, V& hi)
    {
        lo = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16));
        hi = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16));
    }
    static void LoadShort8(const void* p, V& lo, V& hi, bool swapped)
    {
        __m128i raw = _mm_loadu_si128(static_cast<const __m128i*>(p));
        if (swapped)
            raw = Swap16(raw);
        Widen(raw, lo, hi);
    }
    static void StoreShort8(void* p, V lo, V hi, bool swapped)
    {
        __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(lo), _mm_cvtps_epi32(hi));
        if (swapped)
            packed = Swap16(packed);
        _mm_storeu_si128(static_cast<__m128i*>(p), packed);
    }
    static V LoadShort4(const void* p, bool swapped)
    {
        __m128i raw = _mm_loadl_epi64(static_cast<const __m128i*>(p));
        if (swapped)
            raw = Swap16(raw);
        V lo, hi;
        Widen(raw, lo, hi);
        return lo;
    }
    static void StoreShort4(void* p, V v, bool swapped)
    {
        const __m128i q = _mm_cvtps_epi32(v);
        __m128i packed = _mm_packs_epi32(q, q);
        if (swapped)
            packed = Swap16(packed);
        _mm_storel_epi64(static_cast<__m128i*>(p), packed);
    }
};

}  // namespace

const SoundLoopsKernel kSoundLoopsGainVectorSSE2[2][24] = {PONTARO_VECTOR_GAIN_ROW(SSE2Ops, 8),
                                                           PONTARO_VECTOR_GAIN_ROW(SSE2Ops, 4)};
