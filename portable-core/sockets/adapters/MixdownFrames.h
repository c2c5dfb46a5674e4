#pragma once

#include "portable-core/sockets/core/SocketPositions.h"
#include "portable-core/sound/CSampleType.h"

// Mixes interleaved frames of `channels` samples into mono frames, each the
// mean of its frame's samples. Formats 6 (float), 2 (16-bit) and 14 (16-bit
// byte-swapped); any other format mixes nothing. Returns the frames mixed.
Int64 MixdownFrames(void* destination, const void* source, const CSampleType& format, int channels,
                    const Int64& frames);
