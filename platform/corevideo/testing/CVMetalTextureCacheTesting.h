#pragma once

#include "platform/metal/MTLTypes.h"

#include <cstddef>

// Test controls of the Metal texture cache.
class CVMetalTextureCacheTesting {
public:
    // While set, CVMetalTextureCacheCreate answers kCVReturnAllocationFailed.
    static void SetCacheCreationFails(bool fails);
    // While set, textures of this plane index cannot be made; kNoPlane clears it.
    static void SetTextureCreationFailsForPlane(size_t plane);
    static constexpr size_t kNoPlane = static_cast<size_t>(-1);
    // The usage of the textures made from now on.
    static void SetTextureUsage(MTLTextureUsage usage);
    static constexpr MTLTextureUsage kDefaultTextureUsage = static_cast<MTLTextureUsage>(
        MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget);
};
