#pragma once

#include "platform/metal/MTLDrawable.h"

#include <memory>

class CAMetalLayer;
class MTLTexture;

// One drawable of a Metal layer: a texture to render into, shown by the
// layer once presented.
class CAMetalDrawable : public MTLDrawable {
public:
    CAMetalDrawable(std::shared_ptr<MTLTexture> texture, std::weak_ptr<CAMetalLayer> layer)
        : mTexture(std::move(texture)), mLayer(std::move(layer))
    {
    }

    const std::shared_ptr<MTLTexture>& texture() const { return mTexture; }
    std::shared_ptr<CAMetalLayer> layer() const { return mLayer.lock(); }
    void present() override;

private:
    std::shared_ptr<MTLTexture> mTexture;
    std::weak_ptr<CAMetalLayer> mLayer;
};
