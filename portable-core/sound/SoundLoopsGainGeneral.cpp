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

constexpr double kShortScale = 0.999969482421875;  // 32767 / 32768
constexpr double kShortUnit = 1.0 / 32768.0;

template <int N, int V>
void GeneralGain(void* record)
{
    constexpr GainVariant kV = DecodeGainVariant(V);
    auto* r = static_cast<SoundLoopsContext*>(record);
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
    const unsigned char* in = kV.mix ? static_cast<const unsigned char*>(r->mSource) : out;
    constexpr int kWidth = kV.type == 0 ? 4 : 2;
    constexpr bool kSwapped = kV.type == 2;
    for (int32_t f = 0; f < frames; ++f) {
        for (int k = 0; k < N; ++k) {
            const size_t at = (static_cast<size_t>(f) * N + k) * kWidth;
            if constexpr (kV.type == 0) {
                float xf;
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
                    y = kV.limit ? 32767.0 * SoftLimit(y * kShortUnit, threshold, knee) : y * kShortScale;
                } else {
                    y = kV.limit ? 32767.0 * SoftLimit((g[k] * kShortUnit) * x, threshold, knee)
                                 : (g[k] * kShortScale) * x;
                }
                StoreInt16(out + at, TruncateSaturate16(y), kSwapped);
            }
        }
        for (int k = 0; k < N; ++k)
            g[k] = kV.additive ? g[k] + s[k] : g[k] * s[k];
    }
    for (int k = 0; k < N; ++k)
        r->mGain[k] = g[k];
    r->mProcessed = frames * N;
}

}  // namespace

const SoundLoopsKernel kSoundLoopsGainGeneral[8][24] = {
#define PONTARO_GAIN_ROW(N) \
    {&GeneralGain<N, 0>,  &GeneralGain<N, 1>,  &GeneralGain<N, 2>,  &GeneralGain<N, 3>,  &GeneralGain<N, 4>,  \
     &GeneralGain<N, 5>,  &GeneralGain<N, 6>,  &GeneralGain<N, 7>,  &GeneralGain<N, 8>,  &GeneralGain<N, 9>,  \
     &GeneralGain<N, 10>, &GeneralGain<N, 11>, &GeneralGain<N, 12>, &GeneralGain<N, 13>, &GeneralGain<N, 14>, \
     &GeneralGain<N, 15>, &GeneralGain<N, 16>, &GeneralGain<N, 17>, &GeneralGain<N, 18>, &GeneralGain<N, 19>, \
     &GeneralGain<N, 20>, &GeneralGain<N, 21>, &GeneralGain<N, 22>, &GeneralGain<N, 23>}
    PONTARO_GAIN_ROW(1), PONTARO_GAIN_ROW(2), PONTARO_GAIN_ROW(3), PONTARO_GAIN_ROW(4),
    PONTARO_GAIN_ROW(5), PONTARO_GAIN_ROW(6), PONTARO_GAIN_ROW(7), PONTARO_GAIN_ROW(8),
#undef PONTARO_GAIN_ROW
};

void SoundLoopsAutomaticGainWide(void* record) { static_cast<SoundLoopsContext*>(record)->mProcessed = 0; }

// The kernels for six to eight channels by name; variant = row of the
// name table (plain b = 0, "Limited" b = 1).
#define PONTARO_GAIN_NAMED(N, Ramp, RampBit)                                                                         \
    void SoundLoopsGainScale##N##Ramp##Float(void* r) { GeneralGain<N, 12 * RampBit + 0>(r); }                     \
    void SoundLoopsGainScale##N##Ramp##FloatLimited(void* r) { GeneralGain<N, 12 * RampBit + 1>(r); }              \
    void SoundLoopsGainScale##N##Ramp##Int16(void* r) { GeneralGain<N, 12 * RampBit + 2>(r); }                     \
    void SoundLoopsGainScale##N##Ramp##Int16Limited(void* r) { GeneralGain<N, 12 * RampBit + 3>(r); }              \
    void SoundLoopsGainScale##N##Ramp##SwappedInt16(void* r) { GeneralGain<N, 12 * RampBit + 4>(r); }              \
    void SoundLoopsGainScale##N##Ramp##SwappedInt16Limited(void* r) { GeneralGain<N, 12 * RampBit + 5>(r); }       \
    void SoundLoopsGainMix##N##Ramp##Float(void* r) { GeneralGain<N, 12 * RampBit + 6>(r); }                       \
    void SoundLoopsGainMix##N##Ramp##FloatLimited(void* r) { GeneralGain<N, 12 * RampBit + 7>(r); }                \
    void SoundLoopsGainMix##N##Ramp##Int16(void* r) { GeneralGain<N, 12 * RampBit + 8>(r); }                       \
    void SoundLoopsGainMix##N##Ramp##Int16Limited(void* r) { GeneralGain<N, 12 * RampBit + 9>(r); }                \
    void SoundLoopsGainMix##N##Ramp##SwappedInt16(void* r) { GeneralGain<N, 12 * RampBit + 10>(r); }               \
    void SoundLoopsGainMix##N##Ramp##SwappedInt16Limited(void* r) { GeneralGain<N, 12 * RampBit + 11>(r); }

PONTARO_GAIN_NAMED(6, Mul, 0)
PONTARO_GAIN_NAMED(6, Add, 1)
PONTARO_GAIN_NAMED(7, Mul, 0)
PONTARO_GAIN_NAMED(7, Add, 1)
PONTARO_GAIN_NAMED(8, Mul, 0)
PONTARO_GAIN_NAMED(8, Add, 1)
#undef PONTARO_GAIN_NAMED
