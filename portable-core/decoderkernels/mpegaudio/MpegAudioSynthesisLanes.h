#pragma once

// What the vector forms of the synthesis stage share: scaling, the format
// conversion and the layouts in four-lane vectors, around a filter that each
// form supplies. Only the forms' own files include this, each built for its
// instruction set; the anonymous namespace keeps every file's copy its own.
#include "portable-core/decoderkernels/mpegaudio/MpegAudioSynthesis.h"

#include <tmmintrin.h>

namespace {

using Format = MpegAudioSampleFormat;
using Layout = MpegAudioChannelLayout;

constexpr bool IsS16(Format format) { return MpegAudioIsS16(format); }

constexpr float FormatScale(Format format) { return MpegAudioFormatScale(format); }

// Bit k set where the scaled subband sample k is not zero. A zero sample adds
// a product of zero to each sum, and a sum that starts at +0 can never become
// -0 (round to nearest), so leaving those terms out keeps every bit of the
// reference's sums as long as the coefficients are finite numbers.
inline uint32_t NonZeroSubbands(const float* s)
{
    const __m128 zero = _mm_setzero_ps();
    uint32_t mask = 0;
    for (int i = 0; i < 8; ++i)
        mask |= uint32_t(_mm_movemask_ps(_mm_cmpneq_ps(_mm_load_ps(s + 4 * i), zero))) << (4 * i);
    return mask;
}

// Converts one channel's 32 values (8 vectors) into its half of the staging record.
template <Format F>
[[gnu::always_inline]] inline void Convert(const __m128* y, MpegAudioStaging& staging, int channel)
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
[[gnu::always_inline]] inline uint8_t* Store(const MpegAudioStaging& staging, uint8_t* output)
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

// One time slot through a form's Filter: Filter::Matrix(tables, s, nonZero, v)
// writes the 64 new ring values at v, Filter::Window(tables, ring, p, y)
// leaves the 32 windowed sums in y.
template <class Filter, Format F, Layout L>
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
        Filter::Matrix(tables, s, NonZeroSubbands(s), ring + 4 * p);

        __m128 y[8];
        Filter::Window(tables, ring, p, y);
        const __m128 factor = _mm_mul_ps(_mm_load_ps(work.gains[c]), _mm_set1_ps(FormatScale(F)));
        for (__m128& v : y)
            v = _mm_mul_ps(v, factor);
        Convert<F>(y, work.staging, c);
    }
    return Store<F, L>(work.staging, output);
}

// The form's table of stages, [format][layout].
template <class Filter>
constexpr MpegAudioSynthesisForm FormOf()
{
    return {{
        {SynthesizeSlot<Filter, Format::S16, Layout::Stereo>, SynthesizeSlot<Filter, Format::S16, Layout::Mono>,
         SynthesizeSlot<Filter, Format::S16, Layout::MonoToStereo>},
        {SynthesizeSlot<Filter, Format::S16Swapped, Layout::Stereo>,
         SynthesizeSlot<Filter, Format::S16Swapped, Layout::Mono>,
         SynthesizeSlot<Filter, Format::S16Swapped, Layout::MonoToStereo>},
        {SynthesizeSlot<Filter, Format::F32, Layout::Stereo>, SynthesizeSlot<Filter, Format::F32, Layout::Mono>,
         SynthesizeSlot<Filter, Format::F32, Layout::MonoToStereo>},
        {SynthesizeSlot<Filter, Format::S32Q24, Layout::Stereo>, SynthesizeSlot<Filter, Format::S32Q24, Layout::Mono>,
         SynthesizeSlot<Filter, Format::S32Q24, Layout::MonoToStereo>},
        {SynthesizeSlot<Filter, Format::S32Q24Swapped, Layout::Stereo>,
         SynthesizeSlot<Filter, Format::S32Q24Swapped, Layout::Mono>,
         SynthesizeSlot<Filter, Format::S32Q24Swapped, Layout::MonoToStereo>},
    }};
}

}  // namespace
