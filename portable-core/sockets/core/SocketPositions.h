#pragma once

#include "portable-core/sockets/CDataTraits.h"

// Positions and counts with a fixed meaning in the socket streams. Both are
// 32-bit values widened to 64 bits, so they sort before every position >= 0.

// No absolute position (continue where the stream stands), an unknown frame
// count, or, as a requested count, the count of the outer request.
constexpr Int64 kSequential = -0x7FFFFFFF;
// A position taken from the enclosing request (or decided by a pump).
constexpr Int64 kInherit = -0x7FFFFFFE;

// The position a transfer starts at: the stream's own `current` for
// kSequential, else the given one, which `current` then takes.
inline Int64 TakePosition(const Int64& requested, Int64& current)
{
    if (requested == kSequential)
        return current;
    current = requested;
    return requested;
}
