/*
 * Copies the caller's bytes into zero-filled memory the buffer owns.
 */
#include "platform/metal/MTLBuffer.h"

#include <cstring>

MTLBuffer::MTLBuffer(const void* bytes, NSUInteger length) : mBytes(length, 0)
{
    if (bytes && length > 0)
        std::memcpy(mBytes.data(), bytes, length);
}
