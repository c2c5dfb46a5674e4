#pragma once

#include <cstdint>
#include <memory>

class CAMetalLayer;
class MTLTexture;

// Test controls of the Metal layer.
class CAMetalLayerTesting {
public:
    // While false, nextDrawable answers none.
    static void SetDrawablesAvailable(CAMetalLayer& layer, bool available);
    // The texture of the last presented drawable; null before the first.
    static std::shared_ptr<MTLTexture> GetPresentedTexture(const CAMetalLayer& layer);
    static uint64_t GetPresentCount(const CAMetalLayer& layer);
};
