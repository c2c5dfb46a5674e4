#pragma once

#include <cstdint>

// Test controls of the VideoToolbox stand-in.

// Whether an encoder of the codec type exists from now on.
void VTTestingSetEncoderSupported(std::uint32_t codecType, bool supported);
// Back to the machine's encoders ('avc1' only) and no recorded query.
void VTTestingReset();
// How many capability queries were made since the last reset.
int VTTestingQueryCount();
