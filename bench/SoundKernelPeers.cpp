/*
 * Applies one constant gain to float or 16-bit samples, in place or mixed into a destination.
 * Float results are left unclamped; the 16-bit loops compute in float and clamp once when
 * narrowing.
 */
#include "SoundKernelPeers.h"

namespace {
// Clamps before the cast, which is undefined outside the int16 range: 40000 gives 32767. The cast
// truncates, so -1.5 gives -1.
inline int16_t Saturate(float v) { return static_cast<int16_t>(v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v); }
}  // namespace

void PeerScaleFloat(float* samples, int count, float gain)
{
    for (int i = 0; i < count; ++i)
        samples[i] = samples[i] * gain;
}

void PeerMixFloat(float* destination, const float* source, int count, float gain)
{
    for (int i = 0; i < count; ++i)
        destination[i] = source[i] * gain + destination[i];
}

void PeerScaleShort(int16_t* samples, int count, float gain)
{
    for (int i = 0; i < count; ++i)
        samples[i] = Saturate(static_cast<float>(samples[i]) * gain);
}

void PeerMixShort(int16_t* destination, const int16_t* source, int count, float gain)
{
    for (int i = 0; i < count; ++i)
        destination[i] = Saturate(static_cast<float>(source[i]) * gain + static_cast<float>(destination[i]));
}
