#pragma once

#include <cstdint>

// The code a constructor or operation throws (through NoxThrowIfFailed), or
// 0 when it returns.
template <class Body>
int32_t ThrownCode(Body body)
{
    try {
        body();
    } catch (int code) {
        return static_cast<int32_t>(code);
    }
    return 0;
}
