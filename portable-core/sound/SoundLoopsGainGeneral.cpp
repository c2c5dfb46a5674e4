/*
 * Applies a ramping gain per channel to interleaved audio, in place or mixed into the destination,
 * and fills the table of 8 channel counts by 24 variants. One template holds all the arithmetic;
 * the wrappers, and for six to eight channels the named functions, only fix its channel count and
 * variant. Gains live in the record between calls: a run loads them, steps them once per frame and
 * writes them back, so a following call on the same record continues the ramp.
 */
#include <cstdint>
#include <cstring>

#include "portable-core/sound/SoundLoopsGainArithmetic.h"
#include "portable-core/sound/SoundLoopsGainKernels.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"
#include "portable-core/sound/SoundLoopsRecords.h"

// The general automatic-gain kernels: double precision, one frame of N
// samples per step, any alignment, every frame done.

namespace {

using namespace soundloops;

// Used by the 16-bit variants without the limiter, so even unity gain changes samples slightly:
// 20000 becomes 19999.39 and is stored as 19999.
constexpr double kShortScale = 0.999969482421875;  // 32767 / 32768
constexpr double kShortUnit = 1.0 / 32768.0;

// N is the number of interleaved channels and is not compared with the record, so the caller must
// pick the kernel that matches its data. mGain and mStep must hold at least N entries.
template <int N, int V>
void GeneralGain(void* record)
{
    // Decoded at compile time, so each instance keeps just its own branches. For V = 15: limiter
    // on, type (15 >> 1) % 3 = 1, no mixing as 15 / 6 = 2 is even, additive ramp.
    constexpr GainVariant kV = DecodeGainVariant(V);
    auto* r = static_cast<SoundLoopsContext*>(record);
    // Cleared before the checks, so an early return reports no samples done and leaves the gains
    // as they were.
    r->mProcessed = 0;
    if (r->mDestination == nullptr || r->mFrameCount <= 0)
        return;
    const int32_t frames = r->mFrameCount;
    double g[N];
    double s[N];
    for (int k = 0; k < N; ++k) {
        g[k] = r->mGain[k];
        s[k] = r->mStep[k];
    }
    const double threshold = r->mThreshold;
    const double knee = r->mKnee;
    auto* out = static_cast<unsigned char*>(r->mDestination);
    // Without mixing, input and output are the same buffer, and each sample is read before its
    // place is overwritten. Mixing variants need mSource from the caller.
    const unsigned char* in = kV.mix ? static_cast<const unsigned char*>(r->mSource) : out;
    constexpr int kWidth = kV.type == 0 ? 4 : 2;
    constexpr bool kSwapped = kV.type == 2;
    for (int32_t f = 0; f < frames; ++f) {
        for (int k = 0; k < N; ++k) {
            // Byte offset of channel k in frame f. Widening f first keeps the product out of
            // 32-bit arithmetic. With six 16-bit channels, frame 2, channel 1 lies at (2 * 6 + 1)
            // * 2 = 26.
            const size_t at = (static_cast<size_t>(f) * N + k) * kWidth;
            if constexpr (kV.type == 0) {
                float xf;
                // Copying the bytes avoids a float access through a pointer that may not be 4-byte
                // aligned.
                std::memcpy(&xf, in + at, 4);
                double y = static_cast<double>(xf) * g[k];
                if constexpr (kV.mix) {
                    float df;
                    std::memcpy(&df, out + at, 4);
                    y = y + static_cast<double>(df);
                }
                if constexpr (kV.limit)
                    y = SoftLimit(y, threshold, knee);
                const float stored = static_cast<float>(y);
                std::memcpy(out + at, &stored, 4);
            } else {
                const double x = LoadInt16(in + at, kSwapped);
                double y;
                if constexpr (kV.mix) {
                    const double d = LoadInt16(out + at, kSwapped);
                    y = x * g[k] + d;
                    // The limiter works on a scale where full level is 1, so the sum is divided by
                    // 32768 first and multiplied by 32767 after. With gain 1, x = d = 16384,
                    // threshold 0.5 and knee 2, the sum 1.0 is limited to 0.75 and stored as
                    // 24575.
                    y = kV.limit ? 32767.0 * SoftLimit(y * kShortUnit, threshold, knee) : y * kShortScale;
                } else {
                    y = kV.limit ? 32767.0 * SoftLimit((g[k] * kShortUnit) * x, threshold, knee)
                                 : (g[k] * kShortScale) * x;
                }
                StoreInt16(out + at, TruncateSaturate16(y), kSwapped);
            }
        }
        // The gains move only after a whole frame, so all channels of a frame share one ramp
        // position and frame 0 uses the gain as passed in. From gain 1 with step 0.5, factors give
        // 1, 0.5, 0.25 and increments give 1, 1.5, 2.
        for (int k = 0; k < N; ++k)
            g[k] = kV.additive ? g[k] + s[k] : g[k] * s[k];
    }
    for (int k = 0; k < N; ++k)
        r->mGain[k] = g[k];
    // Counts samples, not frames: 100 frames of six channels report 600.
    r->mProcessed = frames * N;
}

// The general kernels of blocks 4 to 11, for exactly 1 to 8 channels, one
// per variant.
template <int V>
void SoundLoopsAutomaticGain1(void* r) { GeneralGain<1, V>(r); }
template <int V>
void SoundLoopsAutomaticGain2(void* r) { GeneralGain<2, V>(r); }
template <int V>
void SoundLoopsAutomaticGain3(void* r) { GeneralGain<3, V>(r); }
template <int V>
void SoundLoopsAutomaticGain4(void* r) { GeneralGain<4, V>(r); }
template <int V>
void SoundLoopsAutomaticGain5(void* r) { GeneralGain<5, V>(r); }
template <int V>
void SoundLoopsAutomaticGain6(void* r) { GeneralGain<6, V>(r); }
template <int V>
void SoundLoopsAutomaticGain7(void* r) { GeneralGain<7, V>(r); }
template <int V>
void SoundLoopsAutomaticGain8(void* r) { GeneralGain<8, V>(r); }

}  // namespace

// Touches neither samples nor gains; the zero tells the caller that the whole run is still to be
// done. The record must not be null.
void SoundLoopsAutomaticGainWide(void* record) { static_cast<SoundLoopsContext*>(record)->mProcessed = 0; }

// The kernels for six to eight channels by name, in the rows of their block:
// row = 12 a + 6 m + 2 s + b (a additive, m mixing, s sample type, b the
// limiter flag), so every "Limited" kernel, scaling or mixing, has b = 1.
#define PONTARO_GAIN_NAMED(N, Ramp, a)                                                                                 \
    void SoundLoopsGainScale##N##Ramp##FloatLimited(void* r) { SoundLoopsAutomaticGain##N<12 * a + 1>(r); }         \
    void SoundLoopsGainScale##N##Ramp##Float(void* r) { SoundLoopsAutomaticGain##N<12 * a + 0>(r); }                \
    void SoundLoopsGainScale##N##Ramp##Int16Limited(void* r) { SoundLoopsAutomaticGain##N<12 * a + 3>(r); }         \
    void SoundLoopsGainScale##N##Ramp##Int16(void* r) { SoundLoopsAutomaticGain##N<12 * a + 2>(r); }                \
    void SoundLoopsGainScale##N##Ramp##SwappedInt16Limited(void* r) { SoundLoopsAutomaticGain##N<12 * a + 5>(r); }  \
    void SoundLoopsGainScale##N##Ramp##SwappedInt16(void* r) { SoundLoopsAutomaticGain##N<12 * a + 4>(r); }         \
    void SoundLoopsGainMix##N##Ramp##Float(void* r) { SoundLoopsAutomaticGain##N<12 * a + 6>(r); }                  \
    void SoundLoopsGainMix##N##Ramp##FloatLimited(void* r) { SoundLoopsAutomaticGain##N<12 * a + 7>(r); }           \
    void SoundLoopsGainMix##N##Ramp##Int16(void* r) { SoundLoopsAutomaticGain##N<12 * a + 8>(r); }                  \
    void SoundLoopsGainMix##N##Ramp##Int16Limited(void* r) { SoundLoopsAutomaticGain##N<12 * a + 9>(r); }           \
    void SoundLoopsGainMix##N##Ramp##SwappedInt16(void* r) { SoundLoopsAutomaticGain##N<12 * a + 10>(r); }          \
    void SoundLoopsGainMix##N##Ramp##SwappedInt16Limited(void* r) { SoundLoopsAutomaticGain##N<12 * a + 11>(r); }

// Each use defines twelve functions, with the last argument choosing the half of the block: 0
// gives variants 0 to 11, 1 gives 12 to 23. It must agree with the Ramp word, since the table
// below finds the functions by name. For example, SoundLoopsGainMix7AddSwappedInt16Limited runs
// variant 12 + 11 = 23.
PONTARO_GAIN_NAMED(6, Mul, 0)
PONTARO_GAIN_NAMED(6, Add, 1)
PONTARO_GAIN_NAMED(7, Mul, 0)
PONTARO_GAIN_NAMED(7, Add, 1)
PONTARO_GAIN_NAMED(8, Mul, 0)
PONTARO_GAIN_NAMED(8, Add, 1)
#undef PONTARO_GAIN_NAMED

#define PONTARO_GAIN_ROW(N)                                                                                   \
    {&SoundLoopsAutomaticGain##N<0>,  &SoundLoopsAutomaticGain##N<1>,  &SoundLoopsAutomaticGain##N<2>,      \
     &SoundLoopsAutomaticGain##N<3>,  &SoundLoopsAutomaticGain##N<4>,  &SoundLoopsAutomaticGain##N<5>,      \
     &SoundLoopsAutomaticGain##N<6>,  &SoundLoopsAutomaticGain##N<7>,  &SoundLoopsAutomaticGain##N<8>,      \
     &SoundLoopsAutomaticGain##N<9>,  &SoundLoopsAutomaticGain##N<10>, &SoundLoopsAutomaticGain##N<11>,     \
     &SoundLoopsAutomaticGain##N<12>, &SoundLoopsAutomaticGain##N<13>, &SoundLoopsAutomaticGain##N<14>,     \
     &SoundLoopsAutomaticGain##N<15>, &SoundLoopsAutomaticGain##N<16>, &SoundLoopsAutomaticGain##N<17>,     \
     &SoundLoopsAutomaticGain##N<18>, &SoundLoopsAutomaticGain##N<19>, &SoundLoopsAutomaticGain##N<20>,     \
     &SoundLoopsAutomaticGain##N<21>, &SoundLoopsAutomaticGain##N<22>, &SoundLoopsAutomaticGain##N<23>}
#define PONTARO_GAIN_NAMED_ROWS(N, Ramp)                                                                               \
    &SoundLoopsGainScale##N##Ramp##Float, &SoundLoopsGainScale##N##Ramp##FloatLimited,                               \
        &SoundLoopsGainScale##N##Ramp##Int16, &SoundLoopsGainScale##N##Ramp##Int16Limited,                          \
        &SoundLoopsGainScale##N##Ramp##SwappedInt16, &SoundLoopsGainScale##N##Ramp##SwappedInt16Limited,            \
        &SoundLoopsGainMix##N##Ramp##Float, &SoundLoopsGainMix##N##Ramp##FloatLimited,                               \
        &SoundLoopsGainMix##N##Ramp##Int16, &SoundLoopsGainMix##N##Ramp##Int16Limited,                               \
        &SoundLoopsGainMix##N##Ramp##SwappedInt16, &SoundLoopsGainMix##N##Ramp##SwappedInt16Limited
#define PONTARO_GAIN_NAMED_BLOCK(N) {PONTARO_GAIN_NAMED_ROWS(N, Mul), PONTARO_GAIN_NAMED_ROWS(N, Add)}

// Blocks 9 to 11 hold the named kernels in their rows.
const SoundLoopsKernel kSoundLoopsGainGeneral[8][24] = {
    PONTARO_GAIN_ROW(1),         PONTARO_GAIN_ROW(2),         PONTARO_GAIN_ROW(3),         PONTARO_GAIN_ROW(4),
    PONTARO_GAIN_ROW(5),         PONTARO_GAIN_NAMED_BLOCK(6), PONTARO_GAIN_NAMED_BLOCK(7), PONTARO_GAIN_NAMED_BLOCK(8),
};
#undef PONTARO_GAIN_NAMED_BLOCK
#undef PONTARO_GAIN_NAMED_ROWS
#undef PONTARO_GAIN_ROW
