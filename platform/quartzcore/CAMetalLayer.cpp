/*
 * Hands out drawables and keeps what they present. Each drawable gets a new texture built from the
 * layer's current settings and a weak reference back to the layer. Presenting it passes the
 * texture to the layer, which holds the latest one and counts the calls. The settings and the
 * presented state share the mutex inherited from the base.
 */
#include "platform/quartzcore/CAMetalLayer.h"

#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLTexture.h"
#include "platform/quartzcore/CAMetalDrawable.h"

std::shared_ptr<CAMetalLayer> CAMetalLayer::layer()
{
    return std::shared_ptr<CAMetalLayer>(new CAMetalLayer());
}

std::shared_ptr<MTLDevice> CAMetalLayer::device() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDevice;
}

void CAMetalLayer::setDevice(std::shared_ptr<MTLDevice> device)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDevice = std::move(device);
}

MTLPixelFormat CAMetalLayer::pixelFormat() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPixelFormat;
}

void CAMetalLayer::setPixelFormat(MTLPixelFormat format)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPixelFormat = format;
}

bool CAMetalLayer::framebufferOnly() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFramebufferOnly;
}

void CAMetalLayer::setFramebufferOnly(bool framebufferOnly)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFramebufferOnly = framebufferOnly;
}

CGSize CAMetalLayer::drawableSize() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return DrawableSizeLocked();
}

// The caller holds mMutex; calling drawableSize() there instead would lock it twice. A frame of
// 640 by 360 at scale 2 gives 1280 by 720.
CGSize CAMetalLayer::DrawableSizeLocked() const
{
    if (mDrawableSizeSet)
        return mDrawableSize;
    return CGSizeMake(mFrame.size.width * mContentsScale, mFrame.size.height * mContentsScale);
}

void CAMetalLayer::setDrawableSize(CGSize size)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDrawableSize = size;
    // From here on, changes of the frame or scale no longer affect the drawable size, even if the
    // size set is zero.
    mDrawableSizeSet = true;
}

std::shared_ptr<CAMetalDrawable> CAMetalLayer::nextDrawable()
{
    MTLTextureDescriptor descriptor;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const CGSize size = DrawableSizeLocked();
        // The negated comparisons also turn away NaN, which a plain "less than 1" would let
        // through to the integer casts. Fractions are cut: 100.5 becomes 100.
        if (!mDevice || !mDrawablesAvailable || !(size.width >= 1) || !(size.height >= 1))
            return nullptr;
        descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
            mPixelFormat, static_cast<NSUInteger>(size.width), static_cast<NSUInteger>(size.height), false);
    }
    // The descriptor holds its own copy of the settings, so the texture is made without the lock,
    // and a setter called meanwhile affects only later drawables.
    descriptor.usage = MTLTextureUsageRenderTarget;
    auto texture = MTLTexture::Make(descriptor);
    if (!texture)
        return nullptr;
    auto self = std::static_pointer_cast<CAMetalLayer>(shared_from_this());
    return std::make_shared<CAMetalDrawable>(std::move(texture), self);
}

void CAMetalLayer::Present(const std::shared_ptr<MTLTexture>& texture)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Replaces the layer's reference to the texture presented before.
    mPresented = texture;
    ++mPresentCount;
}

void CAMetalDrawable::present()
{
    // A drawable may outlive its layer; presenting it then does nothing. Otherwise the locked
    // pointer keeps the layer alive through the call.
    if (auto layer = mLayer.lock())
        layer->Present(mTexture);
}
