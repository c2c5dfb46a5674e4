#pragma once

#include "engine/buffers/KTAVAudioBuffer.h"

#include <string>
#include <vector>

// Writes interleaved 32-bit float audio blocks, one after the other, as a
// WAV file (IEEE float) of the first block's rate and channel count, for
// checking with sox. False when there is nothing to write, the blocks are
// not float or differ in format, or the file cannot be written.
bool KTAVWriteFloatWavFile(const std::string& path, const std::vector<KTAVAudioBufferPtr>& blocks);
