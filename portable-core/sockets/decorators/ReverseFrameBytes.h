#pragma once

#include <cstdint>

#include "portable-core/sockets/CDataTraits.h"

// Reverses the bytes of each of `count` frames of `frameSize` bytes, from
// source into destination (which may be the same address).
void ReverseFrameBytes(void* destination, const void* source, const Int64& count, int32_t frameSize);
