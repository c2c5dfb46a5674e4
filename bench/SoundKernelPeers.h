#pragma once

#include <cstdint>

// Plain constant-gain loops the compiler vectorises (SoundKernelPeers.cpp,
// built at -O3): the peers of the gain runner.
void PeerScaleFloat(float* samples, int count, float gain);
void PeerMixFloat(float* destination, const float* source, int count, float gain);
void PeerScaleShort(int16_t* samples, int count, float gain);
void PeerMixShort(int16_t* destination, const int16_t* source, int count, float gain);
