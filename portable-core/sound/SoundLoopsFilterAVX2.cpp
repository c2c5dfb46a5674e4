#include <immintrin.h>

#include "portable-core/sound/SoundLoopsFilterBody.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"

// The dot-product and polyphase kernels at the AVX2 level: the two 4-lane
// accumulators of the SSE2 form held as one 8-lane register (A low, B high),
// so the sums are the same bits with half the instructions. No fused
// multiply-add: the products are rounded before they are added.

namespace {

struct AVX2Acc {
    using State = __m256;
    static State Zero() { return _mm256_setzero_ps(); }
    template <bool Short, class Sample>
    static __m256 Load(const Sample* x)
    {
        if constexpr (Short)
            return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x))));
        else
            return _mm256_loadu_ps(x);
    }
    template <bool Short, bool Scale, class Sample>
    static void Mono(State& s, const float* c, const Sample* x)
    {
        __m256 q = _mm256_loadu_ps(c);
        if constexpr (Short && Scale)
            q = _mm256_mul_ps(q, _mm256_set1_ps(1.0f / 32768.0f));
        s = _mm256_add_ps(s, _mm256_mul_ps(q, Load<Short>(x)));
    }
    template <bool Short, bool Scale, class Sample>
    static void Stereo(State& s, const float* c, const Sample* x)
    {
        __m128 q = _mm_loadu_ps(c);
        if constexpr (Short && Scale)
            q = _mm_mul_ps(q, _mm_set1_ps(1.0f / 32768.0f));
        const __m256 pairs = _mm256_set_m128(_mm_unpackhi_ps(q, q), _mm_unpacklo_ps(q, q));
        s = _mm256_add_ps(s, _mm256_mul_ps(pairs, Load<Short>(x)));
    }
    static void Fold(const State& s, float sums[4])
    {
        _mm_storeu_ps(sums, _mm_add_ps(_mm256_extractf128_ps(s, 1), _mm256_castps256_ps128(s)));
    }
};

}  // namespace

const SoundLoopsKernel kSoundLoopsFilterAVX2[8] = PONTARO_FILTER_ROW(AVX2Acc);
