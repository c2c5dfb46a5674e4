#pragma once

// Plain loops the compiler vectorises (SoundMixerPeers.cpp, built at -O3):
// the peers of the mixer, the fader and the meter.

// destination[i] = source[i] * gain
void PeerGainSet(float* destination, const float* source, int count, float gain);
// destination[i] += source[i] * gain
void PeerGainAdd(float* destination, const float* source, int count, float gain);
// Stereo frames; the gain moves from `gain` by `step` per frame.
void PeerRampSet(float* destination, const float* source, int frames, float gain, float step);
void PeerRampAdd(float* destination, const float* source, int frames, float gain, float step);
// Eight lanes of largest magnitude and sum of squares over count samples (a
// multiple of 8), as a meter of up to 8 channels needs them.
void PeerPeakAndSquares(const float* samples, int count, float* peak, float* squares);
