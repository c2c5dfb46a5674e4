#include <immintrin.h>

#include <cstdint>

#include "portable-core/sound/SoundLoopsGainVectorBody.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"

// The 8-sample vectorised gain kernels at the AVX2 level: one 8-lane vector
// per block, the same lanes, operations and rounding as the SSE2 pair of
// 4-lane vectors, and the ramp's lane gains worked out four doubles at a time.

namespace {

__m128i Swap16(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

struct AVX2Ops {
    static constexpr int kLanes = 8;
    static constexpr bool kRampLanes = true;
    using V = __m256;
    static V Set(float x) { return _mm256_set1_ps(x); }
    static V Make(const float* p) { return _mm256_loadu_ps(p); }
    static V Add(V a, V b) { return _mm256_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V Limit(V y, V t, V k, V c)
    {
        const V sign = _mm256_set1_ps(-0.0f);
        const V a = _mm256_andnot_ps(sign, y);
        const V over = _mm256_cmp_ps(t, a, _CMP_LT_OS);
        // No lane above the threshold: the limiter returns y as it is.
        if (_mm256_testz_ps(over, over))
            return y;
        const V e = _mm256_sub_ps(a, t);
        const V den = _mm256_add_ps(_mm256_mul_ps(e, k), c);
        const V estimate = _mm256_rcp_ps(den);
        const V reciprocal =
            _mm256_mul_ps(estimate, _mm256_sub_ps(_mm256_set1_ps(2.0f), _mm256_mul_ps(den, estimate)));
        V v = _mm256_add_ps(_mm256_mul_ps(e, reciprocal), t);
        v = _mm256_xor_ps(v, _mm256_and_ps(_mm256_cmp_ps(y, _mm256_setzero_ps(), _CMP_LT_OS), sign));
        return _mm256_or_ps(_mm256_and_ps(over, v), _mm256_andnot_ps(over, y));
    }
    static bool AnyAbove(V a, V b, V c, V d, V t)
    {
        const V sign = _mm256_set1_ps(-0.0f);
        const V over = _mm256_or_ps(_mm256_or_ps(_mm256_cmp_ps(t, _mm256_andnot_ps(sign, a), _CMP_LT_OS),
                                                 _mm256_cmp_ps(t, _mm256_andnot_ps(sign, b), _CMP_LT_OS)),
                                    _mm256_or_ps(_mm256_cmp_ps(t, _mm256_andnot_ps(sign, c), _CMP_LT_OS),
                                                 _mm256_cmp_ps(t, _mm256_andnot_ps(sign, d), _CMP_LT_OS)));
        return !_mm256_testz_ps(over, over);
    }
    static V LoadFloat(const void* p) { return _mm256_loadu_ps(static_cast<const float*>(p)); }
    static void StoreFloat(void* p, V v) { _mm256_storeu_ps(static_cast<float*>(p), v); }
    static V LoadShort8(const void* p, bool swapped)
    {
        __m128i raw = _mm_loadu_si128(static_cast<const __m128i*>(p));
        if (swapped)
            raw = Swap16(raw);
        return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(raw));
    }
    static void StoreShort8(void* p, V v, bool swapped)
    {
        const __m256i q = _mm256_cvtps_epi32(v);
        __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        if (swapped)
            packed = Swap16(packed);
        _mm_storeu_si128(static_cast<__m128i*>(p), packed);
    }

    // Lane j gets slot j & (n - 1), rounded to float as a scalar conversion
    // would; n is 1, 2 or 4.
    static V SteadyGains(const double* g, int n)
    {
        __m256d lanes;
        if (n == 1)
            lanes = _mm256_broadcast_sd(g);
        else if (n == 2)
            lanes = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(g));
        else
            lanes = _mm256_loadu_pd(g);
        const __m128 four = _mm256_cvtpd_ps(lanes);
        return _mm256_set_m128(four, four);
    }

    // Lane j holds frame j / n of the block: its gain is base stepped that
    // many times, one double operation per step as in the plain refresh.
    template <bool Additive>
    static void RampLanes(double* base, const double* step, const double* batchStep, int framesPerBlock, int n,
                          float* out)
    {
        const __m256d g0 = _mm256_load_pd(base), g1 = _mm256_load_pd(base + 4);
        const __m256d s0 = _mm256_load_pd(step), s1 = _mm256_load_pd(step + 4);
        const __m256d ni = _mm256_set1_pd(1.0 / n);
        // j / n exactly for n of 1, 2 and 4 (powers of two), floored.
        const __m256d f0 = _mm256_floor_pd(_mm256_mul_pd(_mm256_set_pd(3, 2, 1, 0), ni));
        const __m256d f1 = _mm256_floor_pd(_mm256_mul_pd(_mm256_set_pd(7, 6, 5, 4), ni));
        __m256d v0 = g0, v1 = g1;
        for (int i = 1; i < framesPerBlock; ++i) {
            const __m256d at = _mm256_set1_pd(i);
            const __m256d m0 = _mm256_cmp_pd(f0, at, _CMP_GE_OQ), m1 = _mm256_cmp_pd(f1, at, _CMP_GE_OQ);
            const __m256d n0 = Additive ? _mm256_add_pd(v0, s0) : _mm256_mul_pd(v0, s0);
            const __m256d n1 = Additive ? _mm256_add_pd(v1, s1) : _mm256_mul_pd(v1, s1);
            v0 = _mm256_blendv_pd(v0, n0, m0);
            v1 = _mm256_blendv_pd(v1, n1, m1);
        }
        _mm256_store_ps(out, _mm256_set_m128(_mm256_cvtpd_ps(v1), _mm256_cvtpd_ps(v0)));
        const __m256d b0 = _mm256_load_pd(batchStep), b1 = _mm256_load_pd(batchStep + 4);
        _mm256_store_pd(base, Additive ? _mm256_add_pd(b0, g0) : _mm256_mul_pd(b0, g0));
        _mm256_store_pd(base + 4, Additive ? _mm256_add_pd(b1, g1) : _mm256_mul_pd(b1, g1));
    }
};

}  // namespace

const SoundLoopsKernel kSoundLoopsGainVectorAVX2[24] = PONTARO_VECTOR_GAIN_ROW(AVX2Ops, 8);
const SoundLoopsGainFromKernel kSoundLoopsGainVectorFromAVX2[24] = PONTARO_VECTOR_GAIN_FROM_ROW(AVX2Ops, 8);
