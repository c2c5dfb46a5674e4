#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "portable-core/sound/SoundLoopsFilterSetup.h"
#include "portable-core/sound/SoundLoopsRecords.h"

// The dot-product and polyphase kernels over a SIMD level. Acc gives the
// level's accumulation of one group: Mono(acc, c, x) over 8 taps and
// Stereo(acc, c, x) over 4 frames, both from contiguous memory, and Fold(acc,
// sums) storing the four sums B + A. A last group shorter than the vector is
// first copied into a zeroed block. Scale multiplies 16-bit coefficients by
// 2^-15 first (the polyphase filters; the dot products take samples as they are), so nothing past the row or the input is
// read.

namespace soundloops {

template <class Acc, bool Stereo, bool Short, bool Scale>
void FilterSums(const float* c, const void* x, int taps, int covered, float sums[4])
{
    using Sample = std::conditional_t<Short, int16_t, float>;
    constexpr int kGroup = Stereo ? 4 : 8;
    constexpr int kSamples = 8;  // samples of one group
    typename Acc::State acc = Acc::Zero();
    const auto* samples = static_cast<const Sample*>(x);
    int g = 0;
    const int whole = taps < covered ? taps / kGroup * kGroup : covered;
    for (; g < whole; g += kGroup) {
        if constexpr (Stereo)
            Acc::template Stereo<Short, Scale>(acc, c + g, samples + 2 * g);
        else
            Acc::template Mono<Short, Scale>(acc, c + g, samples + g);
    }
    if (g < covered) {
        alignas(32) float cPart[8] = {};
        alignas(32) Sample xPart[kSamples] = {};
        const int left = taps - g;
        std::memcpy(cPart, c + g, sizeof(float) * left);
        std::memcpy(xPart, samples + (Stereo ? 2 * g : g), sizeof(Sample) * left * (Stereo ? 2 : 1));
        if constexpr (Stereo)
            Acc::template Stereo<Short, Scale>(acc, cPart, xPart);
        else
            Acc::template Mono<Short, Scale>(acc, cPart, xPart);
    }
    Acc::Fold(acc, sums);
}

template <class Acc, bool Stereo, bool Short>
void Polyphase(void* record)
{
    auto* r = static_cast<SoundLoopsResampleParams*>(record);
    FilterSetup setup;
    if (!setup.Begin(r))
        return;
    constexpr int64_t kFrameBytes = (Stereo ? 2 : 1) * (Short ? 2 : 4);
    const int covered = Stereo ? (setup.taps + 3) / 4 * 4 : (setup.taps + 7) / 8 * 8;
    float* out = r->mDestination;
    for (int32_t i = 0; i < setup.frames; ++i) {
        if (setup.taps <= 0) {
            out[0] = 0.0f;
            if (Stereo)
                out[1] = 0.0f;
        } else {
            const void* x = static_cast<const unsigned char*>(r->mSource) + setup.position * kFrameBytes;
            float s[4];
            FilterSums<Acc, Stereo, Short, true>(setup.Row(), x, setup.taps, covered, s);
            if (Stereo) {
                out[0] = s[0] + s[2];
                out[1] = s[1] + s[3];
            } else {
                out[0] = (s[1] + s[3]) + (s[0] + s[2]);
            }
        }
        out += Stereo ? 2 : 1;
        setup.Step();
    }
    r->mProduced = setup.frames;
}

template <class Acc, bool Stereo, bool Short>
void DotProduct(void* record)
{
    auto* r = static_cast<SoundLoopsDotProductParams*>(record);
    float sums[4] = {0, 0, 0, 0};
    int covered = 0;
    if (r->mCount > 0) {
        covered = Stereo ? (r->mCount + 3) / 4 * 4 : (r->mCount + 7) / 8 * 8;
        FilterSums<Acc, Stereo, Short, false>(r->mCoefficients, r->mSamples, covered, covered, sums);
    }
    std::memcpy(r->mResult, sums, sizeof sums);
    r->mConsumed = covered;
}

}  // namespace soundloops

#define PONTARO_FILTER_ROW(Acc)                                                                     \
    {&soundloops::DotProduct<Acc, false, false>, &soundloops::DotProduct<Acc, true, false>,        \
     &soundloops::DotProduct<Acc, false, true>,  &soundloops::DotProduct<Acc, true, true>,         \
     &soundloops::Polyphase<Acc, false, false>,  &soundloops::Polyphase<Acc, true, false>,         \
     &soundloops::Polyphase<Acc, false, true>,   &soundloops::Polyphase<Acc, true, true>}
