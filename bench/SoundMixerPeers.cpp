/*
 * Applies constant or ramped gains from source to destination, replacing or accumulating, and
 * gathers peaks and squares in eight lanes. The functions keep no state between calls.
 */
#include "SoundMixerPeers.h"

#include <cmath>

void PeerGainSet(float* destination, const float* source, int count, float gain)
{
    for (int i = 0; i < count; ++i)
        destination[i] = source[i] * gain;
}

void PeerGainAdd(float* destination, const float* source, int count, float gain)
{
    for (int i = 0; i < count; ++i)
        destination[i] += source[i] * gain;
}

void PeerRampSet(float* destination, const float* source, int frames, float gain, float step)
{
    for (int f = 0; f < frames; ++f) {
        // Derived from the frame index, so rounding does not accumulate: gain 0 and step 0.25 over
        // 4 frames give 0, 0.25, 0.5, 0.75. Both channels share it.
        const float g = gain + step * static_cast<float>(f);
        destination[2 * f] = source[2 * f] * g;
        destination[2 * f + 1] = source[2 * f + 1] * g;
    }
}

void PeerRampAdd(float* destination, const float* source, int frames, float gain, float step)
{
    for (int f = 0; f < frames; ++f) {
        const float g = gain + step * static_cast<float>(f);
        destination[2 * f] += source[2 * f] * g;
        destination[2 * f + 1] += source[2 * f + 1] * g;
    }
}

void PeerPeakAndSquares(const float* samples, int count, float* peak, float* squares)
{
    float p[8] = {};
    float s[8] = {};
    // Lane j takes samples j, j + 8 and so on; a count of 0 yields zeros.
    for (int i = 0; i < count; i += 8)
        for (int j = 0; j < 8; ++j) {
            const float x = samples[i + j];
            p[j] = std::fabs(x) > p[j] ? std::fabs(x) : p[j];
            s[j] += x * x;
        }
    for (int j = 0; j < 8; ++j) {
        peak[j] = p[j];
        squares[j] = s[j];
    }
}
