#include "engine/sinks/metallayer/KTAVMetalLayer.h"

std::shared_ptr<KTAVMetalLayer> KTAVMetalLayer::layer()
{
    return std::shared_ptr<KTAVMetalLayer>(new KTAVMetalLayer());
}

KTAVMetalLayer::RenderCallback KTAVMetalLayer::renderCallback() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRenderCallback;
}

void KTAVMetalLayer::setRenderCallback(RenderCallback callback)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRenderCallback = std::move(callback);
}

void KTAVMetalLayer::layoutSublayers()
{
    CAMetalLayer::layoutSublayers();
    // Kept alive while the callback runs, which may drop the last other
    // holder. Called outside the layer's lock: the callback draws and reads
    // the layer's geometry.
    const std::shared_ptr<CALayer> keep = weak_from_this().lock();
    if (RenderCallback callback = renderCallback())
        callback(this);
}
