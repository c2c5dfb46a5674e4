// The four-lane form of the synthesis stage (SSE2 arithmetic, SSSE3 byte
// shuffles for the swaps). Every sum keeps the reference's order and nothing
// is fused, so the output equals the scalar form's bit for bit.
#include "portable-core/decoderkernels/mpegaudio/MpegAudioSynthesisLanes.h"

namespace {

struct FourLanes {
    // Matrixing, the 16 ring values of two blocks at a time: each non-zero
    // subband sample broadcast and multiplied by 16 consecutive coefficients
    // of each block; eight independent sums keep the adders busy.
    static void Matrix(const MpegAudioTables& tables, const float* s, uint32_t nonZero, float* v)
    {
        for (int b = 0; b < 4; b += 2) {
            __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), a2 = _mm_setzero_ps(), a3 = _mm_setzero_ps();
            __m128 b0 = _mm_setzero_ps(), b1 = _mm_setzero_ps(), b2 = _mm_setzero_ps(), b3 = _mm_setzero_ps();
            for (uint32_t left = nonZero; left != 0; left &= left - 1) {
                const int k = __builtin_ctz(left);
                const float* m = tables.synthesisMatrix[b][k];
                const float* n = tables.synthesisMatrix[b + 1][k];
                const __m128 sk = _mm_set1_ps(s[k]);
                a0 = _mm_add_ps(a0, _mm_mul_ps(sk, _mm_load_ps(m)));
                a1 = _mm_add_ps(a1, _mm_mul_ps(sk, _mm_load_ps(m + 4)));
                a2 = _mm_add_ps(a2, _mm_mul_ps(sk, _mm_load_ps(m + 8)));
                a3 = _mm_add_ps(a3, _mm_mul_ps(sk, _mm_load_ps(m + 12)));
                b0 = _mm_add_ps(b0, _mm_mul_ps(sk, _mm_load_ps(n)));
                b1 = _mm_add_ps(b1, _mm_mul_ps(sk, _mm_load_ps(n + 4)));
                b2 = _mm_add_ps(b2, _mm_mul_ps(sk, _mm_load_ps(n + 8)));
                b3 = _mm_add_ps(b3, _mm_mul_ps(sk, _mm_load_ps(n + 12)));
            }
            float* out = v + 16 * b;
            _mm_store_ps(out, a0);
            _mm_store_ps(out + 4, a1);
            _mm_store_ps(out + 8, a2);
            _mm_store_ps(out + 12, a3);
            _mm_store_ps(out + 16, b0);
            _mm_store_ps(out + 20, b1);
            _mm_store_ps(out + 24, b2);
            _mm_store_ps(out + 28, b3);
        }
    }

    // Windowing: 32 sums in 8 accumulators (kept in registers) over runs of
    // 32 ring values.
    static void Window(const MpegAudioTables& tables, const float* ring, int32_t p, __m128 (&y)[8])
    {
        __m128 w0 = _mm_setzero_ps(), w1 = _mm_setzero_ps(), w2 = _mm_setzero_ps(), w3 = _mm_setzero_ps();
        __m128 w4 = _mm_setzero_ps(), w5 = _mm_setzero_ps(), w6 = _mm_setzero_ps(), w7 = _mm_setzero_ps();
        for (int t = 0; t < 16; ++t) {
            const float* r = ring + ((4 * p + 128 * (t >> 1) + 96 * (t & 1)) & 1023);
            const float* w = tables.synthesisWindow + 32 * t;
            w0 = _mm_add_ps(w0, _mm_mul_ps(_mm_load_ps(r), _mm_load_ps(w)));
            w1 = _mm_add_ps(w1, _mm_mul_ps(_mm_load_ps(r + 4), _mm_load_ps(w + 4)));
            w2 = _mm_add_ps(w2, _mm_mul_ps(_mm_load_ps(r + 8), _mm_load_ps(w + 8)));
            w3 = _mm_add_ps(w3, _mm_mul_ps(_mm_load_ps(r + 12), _mm_load_ps(w + 12)));
            w4 = _mm_add_ps(w4, _mm_mul_ps(_mm_load_ps(r + 16), _mm_load_ps(w + 16)));
            w5 = _mm_add_ps(w5, _mm_mul_ps(_mm_load_ps(r + 20), _mm_load_ps(w + 20)));
            w6 = _mm_add_ps(w6, _mm_mul_ps(_mm_load_ps(r + 24), _mm_load_ps(w + 24)));
            w7 = _mm_add_ps(w7, _mm_mul_ps(_mm_load_ps(r + 28), _mm_load_ps(w + 28)));
        }
        y[0] = w0, y[1] = w1, y[2] = w2, y[3] = w3, y[4] = w4, y[5] = w5, y[6] = w6, y[7] = w7;
    }
};

}  // namespace

const MpegAudioSynthesisForm kMpegAudioSynthesisSSSE3 = FormOf<FourLanes>();
