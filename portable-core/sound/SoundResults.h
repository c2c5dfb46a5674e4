#pragma once

#include <cstdint>

// Result codes the sound library throws as ints, beside the portable core's.

// A quantizer run that is not a whole number of frames.
constexpr int32_t kSoundResultNotWholeFrames = -50;
// An argument the sound library cannot work with.
constexpr int32_t kSoundResultBadArgument = static_cast<int32_t>(0x8C000004);
