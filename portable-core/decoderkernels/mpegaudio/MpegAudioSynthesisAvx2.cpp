// The eight-lane form of the synthesis stage: the matrixing and the window in
// 256-bit vectors, the conversion as in the four-lane form. Every sum keeps
// the reference's order and nothing is fused (this file is built for AVX2
// without FMA), so the output equals the scalar form's bit for bit.
#include "portable-core/decoderkernels/mpegaudio/MpegAudioSynthesisLanes.h"

#include <immintrin.h>

namespace {

struct EightLanes {
    // Matrixing: all 64 ring values in eight accumulators, each non-zero
    // subband sample broadcast and multiplied by its 16 coefficients of each
    // of the four blocks.
    static void Matrix(const MpegAudioTables& tables, const float* s, uint32_t nonZero, float* v)
    {
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps();
        __m256 a3 = _mm256_setzero_ps(), a4 = _mm256_setzero_ps(), a5 = _mm256_setzero_ps();
        __m256 a6 = _mm256_setzero_ps(), a7 = _mm256_setzero_ps();
        for (uint32_t left = nonZero; left != 0; left &= left - 1) {
            const int k = __builtin_ctz(left);
            const __m256 sk = _mm256_broadcast_ss(s + k);
            const float* m0 = tables.synthesisMatrix[0][k];
            const float* m1 = tables.synthesisMatrix[1][k];
            const float* m2 = tables.synthesisMatrix[2][k];
            const float* m3 = tables.synthesisMatrix[3][k];
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(sk, _mm256_loadu_ps(m0)));
            a1 = _mm256_add_ps(a1, _mm256_mul_ps(sk, _mm256_loadu_ps(m0 + 8)));
            a2 = _mm256_add_ps(a2, _mm256_mul_ps(sk, _mm256_loadu_ps(m1)));
            a3 = _mm256_add_ps(a3, _mm256_mul_ps(sk, _mm256_loadu_ps(m1 + 8)));
            a4 = _mm256_add_ps(a4, _mm256_mul_ps(sk, _mm256_loadu_ps(m2)));
            a5 = _mm256_add_ps(a5, _mm256_mul_ps(sk, _mm256_loadu_ps(m2 + 8)));
            a6 = _mm256_add_ps(a6, _mm256_mul_ps(sk, _mm256_loadu_ps(m3)));
            a7 = _mm256_add_ps(a7, _mm256_mul_ps(sk, _mm256_loadu_ps(m3 + 8)));
        }
        _mm256_storeu_ps(v, a0);
        _mm256_storeu_ps(v + 8, a1);
        _mm256_storeu_ps(v + 16, a2);
        _mm256_storeu_ps(v + 24, a3);
        _mm256_storeu_ps(v + 32, a4);
        _mm256_storeu_ps(v + 40, a5);
        _mm256_storeu_ps(v + 48, a6);
        _mm256_storeu_ps(v + 56, a7);
    }

    // Windowing: 32 sums in 4 accumulators over runs of 32 ring values.
    static void Window(const MpegAudioTables& tables, const float* ring, int32_t p, __m128 (&y)[8])
    {
        __m256 w0 = _mm256_setzero_ps(), w1 = _mm256_setzero_ps(), w2 = _mm256_setzero_ps();
        __m256 w3 = _mm256_setzero_ps();
        for (int t = 0; t < 16; ++t) {
            const float* r = ring + ((4 * p + 128 * (t >> 1) + 96 * (t & 1)) & 1023);
            const float* w = tables.synthesisWindow + 32 * t;
            w0 = _mm256_add_ps(w0, _mm256_mul_ps(_mm256_loadu_ps(r), _mm256_loadu_ps(w)));
            w1 = _mm256_add_ps(w1, _mm256_mul_ps(_mm256_loadu_ps(r + 8), _mm256_loadu_ps(w + 8)));
            w2 = _mm256_add_ps(w2, _mm256_mul_ps(_mm256_loadu_ps(r + 16), _mm256_loadu_ps(w + 16)));
            w3 = _mm256_add_ps(w3, _mm256_mul_ps(_mm256_loadu_ps(r + 24), _mm256_loadu_ps(w + 24)));
        }
        y[0] = _mm256_castps256_ps128(w0), y[1] = _mm256_extractf128_ps(w0, 1);
        y[2] = _mm256_castps256_ps128(w1), y[3] = _mm256_extractf128_ps(w1, 1);
        y[4] = _mm256_castps256_ps128(w2), y[5] = _mm256_extractf128_ps(w2, 1);
        y[6] = _mm256_castps256_ps128(w3), y[7] = _mm256_extractf128_ps(w3, 1);
    }
};

}  // namespace

const MpegAudioSynthesisForm kMpegAudioSynthesisAvx2 = FormOf<EightLanes>();
