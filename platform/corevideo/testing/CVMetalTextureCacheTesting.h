#pragma once

#include "platform/metal/MTLTypes.h"

#include <cstddef>
#include <cstdint>

// Test controls of the Metal texture cache.
class CVMetalTextureCacheTesting {
public:
    // While set, CVMetalTextureCacheCreate answers kCVReturnAllocationFailed.
    static void SetCacheCreationFails(bool fails);
    // While set, textures of this plane index cannot be made; kNoPlane clears it.
    static void SetTextureCreationFailsForPlane(size_t plane);
    static constexpr size_t kNoPlane = static_cast<size_t>(-1);
    // The extended pixels right and bottom (kCVPixelBufferExtendedPixels*Key)
    // of the attributes the last texture was asked with; -1 where absent.
    static void GetLastExtendedPixels(int32_t* right, int32_t* bottom);
    // The usage of the textures made from now on.
    static void SetTextureUsage(MTLTextureUsage usage);
    static constexpr MTLTextureUsage kDefaultTextureUsage = static_cast<MTLTextureUsage>(
        MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget);
};
