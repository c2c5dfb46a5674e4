#pragma once

#include "platform/metal/MTLTypes.h"
#include "platform/quartzcore/CALayer.h"

#include <memory>

class CAMetalDrawable;
class MTLDevice;
class MTLTexture;

// A layer that shows what was rendered into its drawables.
class CAMetalLayer : public CALayer {
public:
    static std::shared_ptr<CAMetalLayer> layer();

    std::shared_ptr<MTLDevice> device() const;
    void setDevice(std::shared_ptr<MTLDevice> device);
    MTLPixelFormat pixelFormat() const;
    void setPixelFormat(MTLPixelFormat format);
    bool framebufferOnly() const;
    void setFramebufferOnly(bool framebufferOnly);
    // The frame's size times the contents scale until a size is set.
    CGSize drawableSize() const;
    void setDrawableSize(CGSize size);

    // A fresh texture of the drawable size in the layer's pixel format; null
    // without device, with a size below one pixel, or while none are available.
    std::shared_ptr<CAMetalDrawable> nextDrawable();

protected:
    CAMetalLayer() = default;

private:
    friend class CAMetalDrawable;
    friend class CAMetalLayerTesting;

    void Present(const std::shared_ptr<MTLTexture>& texture);
    CGSize DrawableSizeLocked() const;

    std::shared_ptr<MTLDevice> mDevice;
    MTLPixelFormat mPixelFormat = MTLPixelFormatBGRA8Unorm;
    bool mFramebufferOnly = true;
    CGSize mDrawableSize;
    bool mDrawableSizeSet = false;
    bool mDrawablesAvailable = true;
    std::shared_ptr<MTLTexture> mPresented;
    uint64_t mPresentCount = 0;
};
