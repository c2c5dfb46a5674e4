/*
 * Gives the shared gain kernels a set of four-float operations in plain C++. The row macro takes
 * ScalarOps with 8 or 4 and fills one row of 24 kernels for each. Samples are handled as floats
 * throughout, and 16-bit ones are rounded and saturated again when stored.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "portable-core/sound/SoundLoopsGainVectorBody.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"

// The scalar reference of the vectorised gain kernels: the same lanes and
// rounding, one float at a time, with a true division in place of the
// reciprocal estimate.

namespace {

using soundloops::SwapBytes16;

// Matches the SSE2 convert-and-pack pair: NaN and values outside the int32 range become INT32_MIN
// and so end at -32768, even large positive ones. Thus 40000.0 gives 32767 but 3e9 gives -32768,
// and 2.5 gives 2 in the default rounding mode.
int16_t QuantizeLane(float v)
{
    int32_t i;
    // This test has to precede the cast, since converting a float that int32_t cannot hold is
    // undefined.
    if (!(v == v) || v >= 2147483648.0f || v < -2147483648.0f)
        i = INT32_MIN;
    else
        i = static_cast<int32_t>(std::nearbyint(v));
    return static_cast<int16_t>(i > 32767 ? 32767 : i < -32768 ? -32768 : i);
}

struct ScalarOps {
    static constexpr int kLanes = 4;
    static constexpr bool kRampLanes = false;
    struct V {
        float v[4];
    };
    static V Set(float x) { return {{x, x, x, x}}; }
    static V Make(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
    static V Add(V a, V b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
    static V Sub(V a, V b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
    static V Mul(V a, V b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
    // Bends a magnitude above t towards t + 1/k and restores the sign. With t 0.5, k 2 and c 1, a
    // lane of -1.0 has e 0.5 and den 2, so it becomes -0.75.
    static V Limit(V y, V t, V k, V c)
    {
        V out;
        for (int j = 0; j < 4; ++j) {
            const float a = std::fabs(y.v[j]);
            // A NaN lane fails this comparison and passes through unchanged, as does a lane
            // exactly at t.
            if (t.v[j] < a) {
                const float e = a - t.v[j];
                const float den = e * k.v[j] + c.v[j];
                const float value = e * (1.0f / den) + t.v[j];
                out.v[j] = y.v[j] < 0 ? -value : value;
            } else {
                out.v[j] = y.v[j];
            }
        }
        return out;
    }
    static V LoadFloat(const void* p)
    {
        V v;
        std::memcpy(v.v, p, 16);
        return v;
    }
    static void StoreFloat(void* p, V v) { std::memcpy(p, v.v, 16); }
    static V LoadShorts(const unsigned char* p, bool swapped)
    {
        V v;
        for (int j = 0; j < 4; ++j)
            v.v[j] = static_cast<float>(soundloops::LoadInt16(p + 2 * j, swapped));
        return v;
    }
    static void StoreShorts(unsigned char* p, V v, bool swapped)
    {
        for (int j = 0; j < 4; ++j)
            soundloops::StoreInt16(p + 2 * j, QuantizeLane(v.v[j]), swapped);
    }
    // lo takes the samples at bytes 0 to 7, hi those at bytes 8 to 15.
    static void LoadShort8(const void* p, V& lo, V& hi, bool swapped)
    {
        lo = LoadShorts(static_cast<const unsigned char*>(p), swapped);
        hi = LoadShorts(static_cast<const unsigned char*>(p) + 8, swapped);
    }
    static void StoreShort8(void* p, V lo, V hi, bool swapped)
    {
        StoreShorts(static_cast<unsigned char*>(p), lo, swapped);
        StoreShorts(static_cast<unsigned char*>(p) + 8, hi, swapped);
    }
    static V LoadShort4(const void* p, bool swapped) { return LoadShorts(static_cast<const unsigned char*>(p), swapped); }
    static void StoreShort4(void* p, V v, bool swapped) { StoreShorts(static_cast<unsigned char*>(p), v, swapped); }
};

}  // namespace

const SoundLoopsKernel kSoundLoopsGainVectorReference[2][24] = {PONTARO_VECTOR_GAIN_ROW(ScalarOps, 8),
                                                                PONTARO_VECTOR_GAIN_ROW(ScalarOps, 4)};
