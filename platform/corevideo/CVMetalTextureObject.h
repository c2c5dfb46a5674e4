#pragma once

#include "platform/corefoundation/CFObject.h"

#include <memory>

class MTLTexture;

// A texture made by a texture cache from a pixel buffer's plane.
class CVMetalTextureObject : public CFObject {
public:
    explicit CVMetalTextureObject(std::shared_ptr<MTLTexture> texture) : mTexture(std::move(texture)) {}

    CFTypeID GetTypeID() const override;
    const std::shared_ptr<MTLTexture>& GetTexture() const { return mTexture; }

private:
    std::shared_ptr<MTLTexture> mTexture;
};
