#pragma once

#include "engine/processing/CNoxAudioProcessor.h"

#include <cstdint>
#include <vector>

// Meters frames of interleaved float samples of channelCount channels on a
// processor of meterChannels channels: each frame is laid out over the
// meters (channel c to meter c; missing channels as silence, channels past
// the meters left out), so every block starts at meter 0 whatever its
// length. The samples are copied into scratch first; the block itself is
// never written.
void KTAVMeterFloatSamples(CNoxAudioProcessor& processor, int meterChannels, const float* samples, int64_t frames,
                           int channelCount, std::vector<float>& scratch);
