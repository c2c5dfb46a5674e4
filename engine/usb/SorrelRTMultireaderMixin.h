#pragma once

#include <cstdint>

// Starts a Sorrel multireader with the device's read count and size.
class SorrelRTMultireaderMixin {
public:
    virtual ~SorrelRTMultireaderMixin();
    virtual int32_t Start() = 0;
};
