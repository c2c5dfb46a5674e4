#pragma once

#include "engine/processing/CNoxAudioProcessor.h"

#include <cstdint>
#include <vector>

// Meters bytes of float samples as a processor's meters take them: dealt to
// its channel meters in turn, continuing from block to block (with stereo
// on eight meters, meter 0 sees every fourth left sample). The bytes are
// copied into scratch first, since the processor works in place; the block
// itself is never written.
void KTAVMeterFloatSamples(CNoxAudioProcessor& processor, const uint8_t* bytes, int64_t byteCount,
                           std::vector<float>& scratch);
