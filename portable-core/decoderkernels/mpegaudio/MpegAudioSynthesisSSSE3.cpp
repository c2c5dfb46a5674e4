// The four-lane form of the synthesis stage (SSE2 arithmetic, SSSE3 byte
// shuffles for the swaps). Every sum keeps the reference's order and nothing
// is fused, so the output equals the scalar form's bit for bit.
#include "portable-core/decoderkernels/mpegaudio/MpegAudioSynthesis.h"

#include <tmmintrin.h>

namespace {

using Format = MpegAudioSampleFormat;
using Layout = MpegAudioChannelLayout;

constexpr bool IsS16(Format format) { return format == Format::S16 || format == Format::S16Swapped; }

constexpr float FormatScale(Format format)
{
    return IsS16(format) ? 32768.0f : format == Format::F32 ? 1.0f : 16777216.0f;
}

// Converts one channel's 32 values (8 vectors) into its half of the staging record.
template <Format F>
void Convert(const __m128* y, MpegAudioStaging& staging, int channel)
{
    if constexpr (IsS16(F)) {
        const __m128 high = _mm_set1_ps(32767.0f);
        const __m128 low = _mm_set1_ps(-32768.0f);
        const __m128i swap16 = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        auto* out = reinterpret_cast<__m128i*>(staging.s16[channel]);
        for (int i = 0; i < 4; ++i) {
            const __m128i a = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(y[2 * i], high), low));
            const __m128i b = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(y[2 * i + 1], high), low));
            __m128i packed = _mm_packs_epi32(a, b);
            if constexpr (F == Format::S16Swapped)
                packed = _mm_shuffle_epi8(packed, swap16);
            _mm_store_si128(out + i, packed);
        }
    } else if constexpr (F == Format::F32) {
        for (int i = 0; i < 8; ++i)
            _mm_store_ps(staging.f32[channel] + 4 * i, y[i]);
    } else {
        const __m128i swap32 = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
        auto* out = reinterpret_cast<__m128i*>(staging.s32[channel]);
        for (int i = 0; i < 8; ++i) {
            __m128i value = _mm_cvtps_epi32(y[i]);
            if constexpr (F == Format::S32Q24Swapped)
                value = _mm_shuffle_epi8(value, swap32);
            _mm_store_si128(out + i, value);
        }
    }
}

// Writes the slot's converted values in the layout's order, 16 bytes at a time.
template <Format F, Layout L>
uint8_t* Store(const MpegAudioStaging& staging, uint8_t* output)
{
    const auto* channel0 = reinterpret_cast<const __m128i*>(IsS16(F) ? (const void*)staging.s16[0] : staging.s32[0]);
    const auto* channel1 = reinterpret_cast<const __m128i*>(IsS16(F) ? (const void*)staging.s16[1] : staging.s32[1]);
    auto* out = reinterpret_cast<__m128i*>(output);
    constexpr int vectors = IsS16(F) ? 4 : 8;
    for (int i = 0; i < vectors; ++i) {
        const __m128i a = _mm_load_si128(channel0 + i);
        if constexpr (L == Layout::Mono) {
            _mm_store_si128(out++, a);
        } else {
            const __m128i b = L == Layout::Stereo ? _mm_load_si128(channel1 + i) : a;
            if constexpr (IsS16(F)) {
                _mm_store_si128(out++, _mm_unpacklo_epi16(a, b));
                _mm_store_si128(out++, _mm_unpackhi_epi16(a, b));
            } else {
                _mm_store_si128(out++, _mm_unpacklo_epi32(a, b));
                _mm_store_si128(out++, _mm_unpackhi_epi32(a, b));
            }
        }
    }
    return reinterpret_cast<uint8_t*>(out);
}

template <Format F, Layout L>
uint8_t* SynthesizeSlot(const MpegAudioTables& tables, MpegAudioWork& work, int32_t* ringPositions, int slot,
                        int part, uint8_t* output)
{
    constexpr int channels = L == Layout::Stereo ? 2 : 1;
    for (int c = 0; c < channels; ++c) {
        float* s = work.scaledSamples;
        for (int k = 0; k < 32; k += 4)
            _mm_store_ps(s + k, _mm_mul_ps(_mm_load_ps(&work.samples[slot][c][k]),
                                           _mm_load_ps(&work.scaleFactors[part][c][k])));

        const int32_t p = (MpegAudioCheckedRingPosition(ringPositions[c]) + 240) & 0xF0;
        ringPositions[c] = p;
        float* ring = work.rings[c];

        // Matrixing, the 16 ring values of two blocks at a time: each subband
        // sample broadcast and multiplied by 16 consecutive coefficients of
        // each block; eight independent sums keep the adders busy.
        float* v = ring + 4 * p;
        for (int b = 0; b < 4; b += 2) {
            __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), a2 = _mm_setzero_ps(), a3 = _mm_setzero_ps();
            __m128 b0 = _mm_setzero_ps(), b1 = _mm_setzero_ps(), b2 = _mm_setzero_ps(), b3 = _mm_setzero_ps();
            const float* m = tables.synthesisMatrix[b][0];
            const float* n = tables.synthesisMatrix[b + 1][0];
            for (int k = 0; k < 32; ++k, m += 16, n += 16) {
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

        // Windowing: 32 sums in 8 accumulators (kept in registers) over runs
        // of 32 ring values.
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

        const __m128 factor = _mm_mul_ps(_mm_load_ps(work.gains[c]), _mm_set1_ps(FormatScale(F)));
        const __m128 y[8] = {_mm_mul_ps(w0, factor), _mm_mul_ps(w1, factor), _mm_mul_ps(w2, factor),
                             _mm_mul_ps(w3, factor), _mm_mul_ps(w4, factor), _mm_mul_ps(w5, factor),
                             _mm_mul_ps(w6, factor), _mm_mul_ps(w7, factor)};
        Convert<F>(y, work.staging, c);
    }
    return Store<F, L>(work.staging, output);
}

template <Format F>
constexpr MpegAudioSlotStage kRow[3] = {SynthesizeSlot<F, Layout::Stereo>, SynthesizeSlot<F, Layout::Mono>,
                                        SynthesizeSlot<F, Layout::MonoToStereo>};

} // namespace

const MpegAudioSynthesisForm kMpegAudioSynthesisSSSE3 = {{
    {kRow<Format::S16>[0], kRow<Format::S16>[1], kRow<Format::S16>[2]},
    {kRow<Format::S16Swapped>[0], kRow<Format::S16Swapped>[1], kRow<Format::S16Swapped>[2]},
    {kRow<Format::F32>[0], kRow<Format::F32>[1], kRow<Format::F32>[2]},
    {kRow<Format::S32Q24>[0], kRow<Format::S32Q24>[1], kRow<Format::S32Q24>[2]},
    {kRow<Format::S32Q24Swapped>[0], kRow<Format::S32Q24Swapped>[1], kRow<Format::S32Q24Swapped>[2]},
}};
