/*
 * Multiplies coefficients by float or 16-bit samples and keeps the products in four partial sums,
 * built by MonoSums and StereoSums. DotProduct stores those four sums as they are, while Polyphase
 * lets a FilterSetup pick the coefficient row and input position for each output frame and adds
 * the sums into one or two samples. Float addition depends on grouping, so reordering any sum here
 * can change the result's last bits.
 */
#include <cstdint>
#include <cstring>

#include "portable-core/sound/SoundLoopsFilterSetup.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"
#include "portable-core/sound/SoundLoopsRecords.h"

// The scalar reference of the dot-product and polyphase kernels: the SIMD
// forms' lanes and order of additions, one float at a time. Taps past the
// row's end count as zero products, so nothing past the row or the input
// frames is read.

namespace {

using soundloops::FilterSetup;

// The index counts samples, not frames, so stereo callers pass 2 * frame + channel. Copying the
// bytes avoids any alignment demand on the input. A 16-bit value keeps its integer range; scaling
// is applied to the coefficient instead.
template <bool Short>
float Sample(const void* p, int64_t i)
{
    if constexpr (Short) {
        int16_t s;
        std::memcpy(&s, static_cast<const unsigned char*>(p) + 2 * i, 2);
        return static_cast<float>(s);
    } else {
        float f;
        std::memcpy(&f, static_cast<const unsigned char*>(p) + 4 * i, 4);
        return f;
    }
}

// Mono: lanes j of A and B take taps 8g + j and 8g + 4 + j.
template <bool Short>
void MonoSums(const float* c, const void* x, int taps, int covered, float scale, float sums[4])
{
    // With 10 taps and covered = 16, the second group uses taps 8 and 9 in a[0] and a[1], and the
    // remaining six lanes add zero without touching memory. The coefficient is scaled before it
    // meets the sample, which fixes where rounding occurs.
    float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    for (int g = 0; g < covered; g += 8) {
        for (int j = 0; j < 4; ++j) {
            const int ka = g + j, kb = g + 4 + j;
            const float pa = ka < taps ? (Short ? (c[ka] * scale) * Sample<Short>(x, ka) : c[ka] * Sample<Short>(x, ka)) : 0.0f;
            const float pb = kb < taps ? (Short ? (c[kb] * scale) * Sample<Short>(x, kb) : c[kb] * Sample<Short>(x, kb)) : 0.0f;
            a[j] = a[j] + pa;
            b[j] = b[j] + pb;
        }
    }
    for (int j = 0; j < 4; ++j)
        sums[j] = b[j] + a[j];
}

// Stereo: A takes frames 4g, 4g + 1 and B frames 4g + 2, 4g + 3, each
// coefficient on both samples of its frame.
template <bool Short>
void StereoSums(const float* c, const void* x, int taps, int covered, float scale, float sums[4])
{
    float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    for (int g = 0; g < covered; g += 4) {
        for (int j = 0; j < 4; ++j) {
            // Lanes 0 and 2 carry the first channel of two neighbouring frames, lanes 1 and 3 the
            // second. That is why Polyphase gets its outputs from sums[0] + sums[2] and sums[1] +
            // sums[3].
            const int ka = g + j / 2, kb = g + 2 + j / 2;
            const int channel = j & 1;
            const float ca = ka < taps ? (Short ? c[ka] * scale : c[ka]) : 0.0f;
            const float cb = kb < taps ? (Short ? c[kb] * scale : c[kb]) : 0.0f;
            const float pa = ka < taps ? ca * Sample<Short>(x, 2 * ka + channel) : 0.0f;
            const float pb = kb < taps ? cb * Sample<Short>(x, 2 * kb + channel) : 0.0f;
            a[j] = a[j] + pa;
            b[j] = b[j] + pb;
        }
    }
    for (int j = 0; j < 4; ++j)
        sums[j] = b[j] + a[j];
}

template <bool Stereo, bool Short>
void Polyphase(void* record)
{
    auto* r = static_cast<SoundLoopsResampleParams*>(record);
    FilterSetup setup;
    if (!setup.Begin(r))
        return;
    const int64_t frameSamples = Stereo ? 2 : 1;
    const int width = Short ? 2 : 4;
    const float scale = Short ? 1.0f / 32768.0f : 1.0f;
    // Rounds the taps up to whole groups: 10 mono taps give 16, 6 stereo taps give 8. The true tap
    // count is passed along too, so the padding is never read.
    const int covered = Stereo ? (setup.taps + 3) / 4 * 4 : (setup.taps + 7) / 8 * 8;
    for (int32_t i = 0; i < setup.frames; ++i) {
        const void* x = static_cast<const unsigned char*>(r->mSource) + setup.position * frameSamples * width;
        float sums[4];
        if (setup.taps <= 0) {
            sums[0] = sums[1] = sums[2] = sums[3] = 0.0f;
        } else if (Stereo) {
            StereoSums<Short>(setup.Row(), x, setup.taps, covered, scale, sums);
        } else {
            MonoSums<Short>(setup.Row(), x, setup.taps, covered, scale, sums);
        }
        if (Stereo) {
            r->mDestination[2 * i] = setup.taps <= 0 ? 0.0f : sums[0] + sums[2];
            r->mDestination[2 * i + 1] = setup.taps <= 0 ? 0.0f : sums[1] + sums[3];
        } else {
            r->mDestination[i] = setup.taps <= 0 ? 0.0f : (sums[1] + sums[3]) + (sums[0] + sums[2]);
        }
        // Moves on to the next output frame, so it must come after Row() and position have been
        // used. Rows without taps still step and write silence.
        setup.Step();
    }
    r->mProduced = setup.frames;
}

template <bool Stereo, bool Short>
void DotProduct(void* record)
{
    auto* r = static_cast<SoundLoopsDotProductParams*>(record);
    float sums[4] = {0, 0, 0, 0};
    int covered = 0;
    if (r->mCount > 0) {
        // Passes the rounded count as the tap count too, so whole groups are really read: a mono
        // count of 10 needs 16 coefficients and 16 samples. mConsumed reports that 16, and a count
        // of zero or less yields zero sums and 0.
        covered = Stereo ? (r->mCount + 3) / 4 * 4 : (r->mCount + 7) / 8 * 8;
        if (Stereo)
            StereoSums<Short>(r->mCoefficients, r->mSamples, covered, covered, 1.0f, sums);
        else
            MonoSums<Short>(r->mCoefficients, r->mSamples, covered, covered, 1.0f, sums);
    }
    std::memcpy(r->mResult, sums, sizeof sums);
    r->mConsumed = covered;
}

}  // namespace

// Indexed by position: dot products, then polyphase filters, each as float mono, float stereo,
// 16-bit mono, 16-bit stereo. PONTARO_FILTER_ROW uses the same order.
const SoundLoopsKernel kSoundLoopsFilterReference[8] = {
    &DotProduct<false, false>, &DotProduct<true, false>, &DotProduct<false, true>, &DotProduct<true, true>,
    &Polyphase<false, false>,  &Polyphase<true, false>,  &Polyphase<false, true>,  &Polyphase<true, true>,
};
