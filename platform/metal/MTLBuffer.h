#pragma once

#include "platform/metal/MTLTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

// A block of host memory that shaders read.
class MTLBuffer {
public:
    MTLBuffer(const void* bytes, NSUInteger length);

    void* contents() { return mBytes.data(); }
    const void* contents() const { return mBytes.data(); }
    NSUInteger length() const { return mBytes.size(); }

private:
    std::vector<uint8_t> mBytes;
};
