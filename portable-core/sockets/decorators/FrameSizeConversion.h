#pragma once

#include <cstdint>

#include "portable-core/sockets/core/SocketPositions.h"

// A count or position x in frames of `from` bytes as frames of `to` bytes:
// false when x is not a whole number of them. kSequential passes unchanged.
inline bool ConvertFrames(const Int64& x, int32_t from, int32_t to, Int64& out)
{
    if (x == kSequential) {
        out = kSequential;
        return true;
    }
    const Int64 bytes = x * from;
    out = bytes / to;
    return bytes % to == 0;
}
