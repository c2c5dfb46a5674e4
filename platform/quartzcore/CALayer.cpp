#include "platform/quartzcore/CALayer.h"

#include <algorithm>

std::shared_ptr<CALayer> CALayer::layer()
{
    return std::shared_ptr<CALayer>(new CALayer());
}

CGRect CALayer::frame() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFrame;
}

void CALayer::setFrame(CGRect frame)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFrame = frame;
}

CGRect CALayer::bounds() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return CGRect{CGPoint{}, mFrame.size};
}

CGFloat CALayer::contentsScale() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mContentsScale;
}

void CALayer::setContentsScale(CGFloat scale)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mContentsScale = scale;
}

bool CALayer::isOpaque() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOpaque;
}

void CALayer::setOpaque(bool opaque)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOpaque = opaque;
}

uint32_t CALayer::autoresizingMask() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAutoresizingMask;
}

void CALayer::setAutoresizingMask(uint32_t mask)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mAutoresizingMask = mask;
}

std::shared_ptr<CALayer> CALayer::superlayer() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSuperlayer.lock();
}

std::vector<std::shared_ptr<CALayer>> CALayer::sublayers() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSublayers;
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer)
{
    if (!layer || layer.get() == this)
        return;
    layer->removeFromSuperlayer();
    {
        std::lock_guard<std::mutex> lock(layer->mMutex);
        layer->mSuperlayer = weak_from_this();
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mSublayers.push_back(layer);
}

void CALayer::removeFromSuperlayer()
{
    std::shared_ptr<CALayer> parent;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        parent = mSuperlayer.lock();
        mSuperlayer.reset();
    }
    if (!parent)
        return;
    std::shared_ptr<CALayer> self;
    std::lock_guard<std::mutex> lock(parent->mMutex);
    auto& list = parent->mSublayers;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; });
    if (it != list.end()) {
        self = std::move(*it);
        list.erase(it);
    }
}
