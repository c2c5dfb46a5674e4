/*
 * Keeps a tree of layers, passes size changes down it and runs pending layout from the top. A
 * superlayer owns its sublayers through shared pointers, and each sublayer points back weakly, so
 * the tree holds no ownership cycle. Every layer has its own mutex, and the methods here hold one
 * layer's lock at a time, so walks up and down the tree cannot deadlock.
 */
#include "platform/quartzcore/CALayer.h"

#include <algorithm>
#include <utility>

std::shared_ptr<CALayer> CALayer::layer()
{
    // The constructor is protected, which rules out make_shared. The layer must be owned by a
    // shared_ptr, or weak_from_this would give addSublayer an empty superlayer.
    return std::shared_ptr<CALayer>(new CALayer());
}

CGRect CALayer::frame() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFrame;
}

void CALayer::setFrame(CGRect frame)
{
    ApplyFrame(frame);
}

void CALayer::setBounds(CGRect bounds)
{
    CGRect frame;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        frame = CGRect{mFrame.origin, bounds.size};
    }
    ApplyFrame(frame);
}

void CALayer::ApplyFrame(CGRect frame)
{
    CGSize oldSize;
    std::vector<std::shared_ptr<CALayer>> sublayers;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        oldSize = mFrame.size;
        mFrame = frame;
        // A pure move ends here: sublayers and layout depend on the size alone.
        if (CGSizeEqualToSize(oldSize, frame.size))
            return;
        mNeedsLayout = true;
        sublayers = mSublayers;
    }
    // Sublayers are resized outside this layer's lock: each takes its own.
    for (const auto& sublayer : sublayers)
        sublayer->ResizeWithOldSuperlayerSize(oldSize, frame.size);
}

void CALayer::ResizeWithOldSuperlayerSize(CGSize oldSize, CGSize newSize)
{
    // Splits one axis's change evenly. If the width grows from 100 to 160 with the left margin and
    // width flexible, each takes 30: the origin moves by 30 and the size grows by 30. A flexible
    // far margin takes its part without being written. A shrinking size stops at 0, while the
    // origin is not bounded.
    const auto share = [](CGFloat delta, bool minFlexible, bool sizeFlexible, bool maxFlexible, CGFloat* origin,
                          CGFloat* size) {
        const int parts = (minFlexible ? 1 : 0) + (sizeFlexible ? 1 : 0) + (maxFlexible ? 1 : 0);
        if (parts == 0)
            return;
        const CGFloat each = delta / parts;
        if (minFlexible)
            *origin += each;
        if (sizeFlexible)
            *size = std::max<CGFloat>(0, *size + each);
    };
    CGRect frame;
    uint32_t mask = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        frame = mFrame;
        mask = mAutoresizingMask;
    }
    if (mask == kCALayerNotSizable)
        return;
    share(newSize.width - oldSize.width, mask & kCALayerMinXMargin, mask & kCALayerWidthSizable,
          mask & kCALayerMaxXMargin, &frame.origin.x, &frame.size.width);
    share(newSize.height - oldSize.height, mask & kCALayerMinYMargin, mask & kCALayerHeightSizable,
          mask & kCALayerMaxYMargin, &frame.origin.y, &frame.size.height);
    // Recurses into this layer's own sublayers if its size changed; with only margins flexible it
    // just moves.
    ApplyFrame(frame);
}

void CALayer::setNeedsLayout()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mNeedsLayout = true;
}

bool CALayer::needsLayout() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mNeedsLayout;
}

void CALayer::layoutIfNeeded()
{
    // Kept alive while its layout runs, which may change the tree.
    const std::shared_ptr<CALayer> keep = weak_from_this().lock();
    bool needed = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The flag is cleared before the layout runs, so a setNeedsLayout made during it survives
        // for the next pass.
        needed = std::exchange(mNeedsLayout, false);
    }
    // Called without the lock, so that an override can use the accessors, which take the same
    // non-recursive mutex.
    if (needed)
        layoutSublayers();
    // This walks a copy taken after the layout: sublayers it added are included, and later changes
    // to the tree cannot invalidate the loop.
    for (const auto& sublayer : sublayers())
        sublayer->layoutIfNeeded();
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
    // Null when there is no superlayer or it is already destroyed.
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
    // Leaving the earlier superlayer first also keeps the layer from being listed twice: adding it
    // again to the same one moves it to the end.
    layer->removeFromSuperlayer();
    {
        std::lock_guard<std::mutex> lock(layer->mMutex);
        layer->mSuperlayer = weak_from_this();
        layer->mNeedsLayout = true;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mSublayers.push_back(layer);
    mNeedsLayout = true;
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
    // Declared before the lock so that it is released after it. If the list held the last
    // reference, this layer is destroyed once the superlayer's mutex is free, and no member may be
    // touched after that.
    std::shared_ptr<CALayer> self;
    std::lock_guard<std::mutex> lock(parent->mMutex);
    auto& list = parent->mSublayers;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; });
    if (it != list.end()) {
        self = std::move(*it);
        list.erase(it);
    }
}
